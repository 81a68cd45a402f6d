// Result formats. Every format is written through one growing chunk that is
// handed to the sink when it passes 1 MiB, so that the cost per node is a few
// appends and one number formatting.
#include <yelmora/io/ResultWriter.h>

#include <yelmora/io/ValueText.h>

#include <cassert>
#include <cmath>
#include <cstdio>

namespace ymr::io {

OutputSink::~OutputSink() = default;

bool parseOutputFormat(std::string_view name, OutputFormat& format) {
  if (name == "tsv")
    format = OutputFormat::TSV;
  else if (name == "csv")
    format = OutputFormat::CSV;
  else if (name == "json")
    format = OutputFormat::JSON;
  else if (name == "graphml")
    format = OutputFormat::GRAPHML;
  else
    return false;
  return true;
}

bool isValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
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
      return false;
    }
    if (static_cast<std::size_t>(end - p) < length)
      return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80)
        return false;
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

constexpr std::size_t CHUNK = std::size_t{1} << 20;
constexpr std::size_t PROGRESS_NODES = std::size_t{1} << 20;

class Writer {
public:
  Writer(OutputSink& sink, ValueStyle style)
      : sink(sink), format(style == ValueStyle::EXACT ? formatExactValue : formatValue) {
    chunk.reserve(CHUNK + 4096);
  }

  void put(std::string_view text) { chunk.append(text); }
  void put(char c) { chunk.push_back(c); }
  void value(double v) {
    char text[VALUE_TEXT_CAPACITY];
    chunk.append(text, format(v, text));
  }
  void endRecord() {
    if (chunk.size() >= CHUNK)
      flush();
  }
  void flush() {
    if (!chunk.empty())
      sink.write(chunk);
    chunk.clear();
  }

private:
  OutputSink& sink;
  std::size_t (*format)(double, char*);
  std::string chunk;
};

[[noreturn]] void refuse(std::string_view label, const char* why) {
  std::string shown;
  for (const char c : label.substr(0, 40)) {
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
      shown += escaped;
    } else {
      shown += c;
    }
  }
  throw OutputError("node label \"" + shown + (label.size() > 40 ? "...\"" : "\"") + " " + why);
}

void checkLabels(OutputFormat format, const std::vector<std::string_view>& labels) {
  for (const std::string_view label : labels) {
    switch (format) {
    case OutputFormat::TSV:
      if (label.find_first_of("\t\r\n") != std::string_view::npos)
        refuse(label, "holds a tab or line break, which tsv cannot hold; use --output-format "
                      "csv, json or graphml");
      break;
    case OutputFormat::CSV:
      break;
    case OutputFormat::JSON:
      if (!isValidUtf8(label))
        refuse(label, "is not valid UTF-8, which json output needs");
      break;
    case OutputFormat::GRAPHML:
      if (!isValidUtf8(label))
        refuse(label, "is not valid UTF-8, which graphml output needs");
      for (const char c : label)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
          refuse(label, "holds a control character, which XML cannot hold");
      break;
    }
  }
}

void csvField(Writer& out, std::string_view label) {
  if (label.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.put(label);
    return;
  }
  out.put('"');
  for (const char c : label) {
    if (c == '"')
      out.put('"');
    out.put(c);
  }
  out.put('"');
}

void jsonString(Writer& out, std::string_view text) {
  out.put('"');
  for (const char c : text) {
    switch (c) {
    case '"':
      out.put("\\\"");
      break;
    case '\\':
      out.put("\\\\");
      break;
    case '\n':
      out.put("\\n");
      break;
    case '\r':
      out.put("\\r");
      break;
    case '\t':
      out.put("\\t");
      break;
    default:
      if (static_cast<unsigned char>(c) < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
        out.put(escaped);
      } else {
        out.put(c);
      }
    }
  }
  out.put('"');
}

// Attribute values and text alike; tab, CR and LF as character references so
// that attribute normalisation keeps them.
void xmlText(Writer& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
    case '&':
      out.put("&amp;");
      break;
    case '<':
      out.put("&lt;");
      break;
    case '>':
      out.put("&gt;");
      break;
    case '"':
      out.put("&quot;");
      break;
    case '\t':
      out.put("&#9;");
      break;
    case '\n':
      out.put("&#10;");
      break;
    case '\r':
      out.put("&#13;");
      break;
    default:
      out.put(c);
    }
  }
}

void xmlDouble(Writer& out, double v) {
  if (std::isnan(v))
    out.put("NaN");
  else if (std::isinf(v))
    out.put(v > 0 ? "INF" : "-INF");
  else
    out.value(v);
}

} // namespace

void writeResult(OutputSink& sink, OutputFormat format, const GraphInput& input,
                 const std::vector<double>& values, const std::string& algorithm,
                 const std::function<void(std::size_t, std::size_t)>& progress, ValueStyle style) {
  const std::vector<std::string_view>& labels = input.labels;
  assert(values.size() == labels.size() && "one value per node");
  checkLabels(format, labels);
  Writer out(sink, style);
  const std::size_t count = labels.size();
  auto report = [&](std::size_t i) {
    if (progress && i % PROGRESS_NODES == 0)
      progress(i, count);
  };

  switch (format) {
  case OutputFormat::TSV:
  case OutputFormat::CSV: {
    const char separator = format == OutputFormat::TSV ? '\t' : ',';
    out.put("node");
    out.put(separator);
    out.put("value\n");
    for (std::size_t i = 0; i < count; ++i) {
      if (format == OutputFormat::TSV)
        out.put(labels[i]);
      else
        csvField(out, labels[i]);
      out.put(separator);
      out.value(values[i]);
      out.put('\n');
      out.endRecord();
      report(i);
    }
    break;
  }
  case OutputFormat::JSON: {
    out.put("{\"algorithm\": ");
    jsonString(out, algorithm);
    out.put(", \"values\": [");
    for (std::size_t i = 0; i < count; ++i) {
      out.put(i == 0 ? "\n  {\"node\": " : ",\n  {\"node\": ");
      jsonString(out, labels[i]);
      out.put(", \"value\": ");
      if (std::isfinite(values[i]))
        out.value(values[i]);
      else
        out.put("null");
      out.put('}');
      out.endRecord();
      report(i);
    }
    out.put(count == 0 ? "]}\n" : "\n]}\n");
    break;
  }
  case OutputFormat::GRAPHML: {
    out.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
            "  <key id=\"v0\" for=\"node\" attr.name=\"");
    xmlText(out, algorithm);
    out.put("\" attr.type=\"double\"/>\n  <graph id=\"G\" edgedefault=\"");
    out.put(input.directed ? "directed" : "undirected");
    out.put("\">\n");
    for (std::size_t i = 0; i < count; ++i) {
      out.put("    <node id=\"");
      xmlText(out, labels[i]);
      out.put("\"><data key=\"v0\">");
      xmlDouble(out, values[i]);
      out.put("</data></node>\n");
      out.endRecord();
      report(i);
    }
    const Graph& graph = *input.graph;
    for (const edge e : graph.edges()) {
      const std::pair<node, node>& ends = graph.ends(e);
      out.put("    <edge source=\"");
      xmlText(out, labels[ends.first.id]);
      out.put("\" target=\"");
      xmlText(out, labels[ends.second.id]);
      out.put("\"/>\n");
      out.endRecord();
    }
    out.put("  </graph>\n</graphml>\n");
    break;
  }
  }
  out.flush();
  if (progress)
    progress(count, count);
}

} // namespace ymr::io
