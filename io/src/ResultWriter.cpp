// Table and JSON result formats, and the entry point over the format table.
#include <yelmora/io/ResultWriter.h>

#include "text/TextOutput.h"

#include <cassert>
#include <cmath>

namespace ymr::io {

using detail::ChunkWriter;

// Writes one value per node as TSV, CSV or JSON, and holds the UTF-8 test that the JSON path and
// the XML checks use. writeResult fills a WriteOptions and calls the chosen format's write
// function; TSV and CSV share writeTable and differ by separator, while JSON builds its own
// records. Labels that TSV or JSON cannot hold are looked for before the ChunkWriter is created,
// so a refusal throws with nothing written. Records go through writeEach, and the last chunk is
// flushed before progress reports completion.
bool isValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    // The lead byte sets the sequence length, the smallest code point that needs that length, and
    // the first bits of the code. For C3 A9 that is length 2, minimum 0x80 and code 3.
    std::size_t length;
    unsigned minimum;
    unsigned code;
    if ((c & 0xE0) == 0xC0) {
      length = 2, minimum = 0x80, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, minimum = 0x800, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, minimum = 0x10000, code = c & 0x07;
    } else {
      // A continuation byte with no lead (0x80 to 0xBF) and lead bytes from 0xF8 up end here.
      return false;
    }
    // A sequence cut off by the end of the text is refused before the loop below could read past
    // it.
    if (static_cast<std::size_t>(end - p) < length)
      return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80)
        return false;
      // Each continuation byte adds six bits: for C3 A9, 3 shifted left by six is 0xC0, and 0x29
      // makes it 0xE9. The overlong C0 80 comes out as 0, below its minimum of 0x80.
      code = (code << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    p += length;
  }
  return true;
}

namespace {

// Direct comparisons: the string's find_first_of looks each byte up with a
// call of its own.
bool holdsAny(std::string_view text, bool (*special)(char)) {
  for (const char c : text)
    if (special(c))
      return true;
  return false;
}

bool tsvSpecial(char c) {
  return c == '\t' || c == '\r' || c == '\n';
}

bool csvSpecial(char c) {
  return c == ',' || c == '"' || c == '\r' || c == '\n';
}

// Quotes a field only when it holds a comma, a quote or a line break, so ordinary labels are
// written as they are.
void csvField(ChunkWriter& out, std::string_view label) {
  if (!holdsAny(label, csvSpecial)) {
    out.put(label);
    return;
  }
  out.put('"');
  std::size_t run = 0;
  for (std::size_t quote = label.find('"'); quote != std::string_view::npos;
       quote = label.find('"', quote + 1)) {
    // Each run ends with a quote and the next starts at that same quote, which doubles it without
    // a copy of the label. For a"b the runs are a" and "b, giving a""b between the outer quotes.
    out.put(label.substr(run, quote + 1 - run)); // the quote, then again
    run = quote;
  }
  out.put(label.substr(run));
  out.put('"');
}

void writeTable(OutputSink& sink, const GraphInput& input, const std::vector<double>& values,
                const WriteOptions& options, char separator) {
  const LabelList& labels = input.labels;
  assert(values.size() == labels.size() && "one value per node");
  const std::size_t count = labels.size();
  // TSV has no quoting here, so a label with a tab or line break would break the columns and must
  // be refused. CSV quotes such labels instead, and numeric labels cannot contain them.
  if (separator == '\t' && !labels.holdsNumbers()) {
    const std::size_t refused = detail::firstRefused(
        count, [&labels](std::size_t i) { return holdsAny(labels[i], tsvSpecial); });
    if (refused < count)
      detail::refuseLabel(labels[refused], "holds a tab or line break, which tsv cannot hold; use "
                                           "--output-format csv, json or graphml");
  }
  ChunkWriter out(sink, options.style);
  out.put("node");
  out.put(separator);
  out.put("value\n");
  if (labels.holdsNumbers()) {
    // Digits need neither quotes nor a check: each label is spelled as it
    // is written, without a pass that spells them all first.
    detail::writeEach(out, count, &options.progress,
                      [&labels, &values, separator](ChunkWriter& piece, std::size_t i) {
                        piece.number(labels.number(i));
                        piece.put(separator);
                        piece.value(values[i]);
                        piece.put('\n');
                      });
  } else {
    detail::writeEach(out, count, &options.progress,
                      [&labels, &values, separator](ChunkWriter& piece, std::size_t i) {
                        if (separator == '\t')
                          piece.put(labels[i]);
                        else
                          csvField(piece, labels[i]);
                        piece.put(separator);
                        piece.value(values[i]);
                        piece.put('\n');
                      });
  }
  out.flush();
  if (options.progress)
    options.progress(count, count);
}

} // namespace

void writeTsv(OutputSink& sink, const GraphInput& input, const std::vector<double>& values,
              const WriteOptions& options) {
  writeTable(sink, input, values, options, '\t');
}

void writeCsv(OutputSink& sink, const GraphInput& input, const std::vector<double>& values,
              const WriteOptions& options) {
  writeTable(sink, input, values, options, ',');
}

void writeJson(OutputSink& sink, const GraphInput& input, const std::vector<double>& values,
               const WriteOptions& options) {
  const LabelList& labels = input.labels;
  assert(values.size() == labels.size() && "one value per node");
  const std::size_t count = labels.size();
  // jsonString copies bytes from 0x80 up unchanged, so labels have to be valid UTF-8 before they
  // reach it.
  const std::size_t refused =
      detail::firstRefused(count, [&labels](std::size_t i) { return !isValidUtf8(labels[i]); });
  if (refused < count)
    detail::refuseLabel(labels[refused], "is not valid UTF-8, which json output needs");
  ChunkWriter out(sink, options.style);
  out.put("{\"algorithm\": ");
  detail::jsonString(out, options.algorithm);
  out.put(", \"values\": [");
  const auto record = [&labels, &values](ChunkWriter& piece, std::size_t i) {
    // The comma leads every record but the first and depends on i alone, so a record is written
    // without knowing whether another follows.
    piece.put(i == 0 ? "\n  {\"node\": " : ",\n  {\"node\": ");
    detail::jsonString(piece, labels[i]);
    piece.put(", \"value\": ");
    // JSON has no spelling for NaN or the infinities, so they become null.
    if (std::isfinite(values[i]))
      piece.value(values[i]);
    else
      piece.put("null");
    piece.put('}');
  };
  detail::writeEach(out, count, &options.progress, record);
  // With no nodes the brackets close at once, as "values": [], and no blank line is left between
  // them.
  out.put(count == 0 ? "]}\n" : "\n]}\n");
  out.flush();
  if (options.progress)
    options.progress(count, count);
}

void writeResult(OutputSink& sink, const OutputFormat& format, const GraphInput& input,
                 const std::vector<double>& values, const std::string& algorithm,
                 const std::function<void(std::size_t, std::size_t)>& progress, ValueStyle style) {
  WriteOptions options;
  options.algorithm = algorithm;
  options.style = style;
  options.progress = progress;
  format.write(sink, input, values, options);
}

} // namespace ymr::io
