// TextOutput: what every result writer shares: one growing chunk handed to
// the sink past 1 MiB, the escapes of the text formats, and the refusal of
// a label a format cannot hold.
#ifndef YELMORA_IO_SRC_TEXTOUTPUT_H
#define YELMORA_IO_SRC_TEXTOUTPUT_H

#include <yelmora/io/Formats.h>
#include <yelmora/io/OutputSink.h>
#include <yelmora/io/ValueText.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace ymr::io::detail {

/// Collects a writer's bytes and passes them on in chunks of about 1 MiB, so
/// that the cost per node is a few appends and one number formatting.
class ChunkWriter {
public:
  static constexpr std::size_t CHUNK = std::size_t{1} << 20;
  /// Nodes between two progress calls.
  static constexpr std::size_t PROGRESS_NODES = std::size_t{1} << 20;

  ChunkWriter(OutputSink& sink, ValueStyle style)
      : sink(sink), format(style == ValueStyle::EXACT ? formatExactValue : formatValue) {
    chunk.reserve(CHUNK + 4096);
  }

  void put(std::string_view text) { chunk.append(text); }
  void put(char c) { chunk.push_back(c); }
  /// The value in the chosen style.
  void value(double v) {
    char text[VALUE_TEXT_CAPACITY];
    chunk.append(text, format(v, text));
  }
  /// Ends a record: passes the chunk on once it is large enough.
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

/// Throws OutputError `node label "LABEL" WHY`, the label cut and its control
/// characters escaped.
[[noreturn]] void refuseLabel(std::string_view label, const char* why);

/// `text` as a JSON string, quotes included.
void jsonString(ChunkWriter& out, std::string_view text);

/// `text` escaped for XML attribute values and character data alike; tab, CR
/// and LF as character references so that attribute normalisation keeps them.
void xmlText(ChunkWriter& out, std::string_view text);

/// A double as XML Schema spells it: NaN, INF, -INF, else the value.
void xmlDouble(ChunkWriter& out, double v);

/// Refuses, with refuseLabel, a label that is not UTF-8 or that holds a
/// character XML 1.0 forbids (controls but tab, CR and LF; U+FFFE, U+FFFF).
void checkXmlLabel(std::string_view label, const char* format);

/// Refuses, with OutputError "WHAT "TEXT" ...", a text that is not UTF-8 or
/// that holds a character XML 1.0 forbids (as checkXmlLabel); `what` names
/// the text ("the value of node attribute \"x\"").
void checkXmlText(std::string_view text, const std::string& what, const char* format);

/// Calls `options.progress` every PROGRESS_NODES nodes.
inline void reportProgress(const WriteOptions& options, std::size_t done, std::size_t total) {
  if (options.progress && done % ChunkWriter::PROGRESS_NODES == 0)
    options.progress(done, total);
}

} // namespace ymr::io::detail

#endif // YELMORA_IO_SRC_TEXTOUTPUT_H
