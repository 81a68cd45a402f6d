// TextOutput: what every result writer shares: one growing chunk handed to
// the sink past 1 MiB, the records of a large result formatted in pieces over
// the bulk threads, the escapes of the text formats, and the refusal of a
// label a format cannot hold.
#ifndef YELMORA_IO_SRC_TEXTOUTPUT_H
#define YELMORA_IO_SRC_TEXTOUTPUT_H

#include <yelmora/io/Formats.h>
#include <yelmora/io/GraphInput.h>
#include <yelmora/io/OutputSink.h>
#include <yelmora/io/ValueText.h>

#include <yelmora/BulkThreads.h>

#include <algorithm>
#include <charconv>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ymr::io::detail {

/// Collects a writer's bytes and passes them on in chunks of about 1 MiB, so
/// that the cost per node is a few copies into one buffer and one number
/// formatting. Made without a sink it only collects: a piece of the output
/// formatted on another thread.
class ChunkWriter {
public:
  static constexpr std::size_t CHUNK = std::size_t{1} << 20;
  /// Nodes between two progress calls.
  static constexpr std::size_t PROGRESS_NODES = std::size_t{1} << 20;

  ChunkWriter(OutputSink& sink, ValueStyle style) : ChunkWriter(&sink, style) {
    grow(CHUNK + 4096);
  }
  explicit ChunkWriter(ValueStyle style) : ChunkWriter(nullptr, style) {}

  void put(std::string_view text) {
    char* at = room(text.size());
    if (!text.empty())
      std::memcpy(at, text.data(), text.size());
    used += text.size();
  }
  void put(char c) {
    *room(1) = c;
    ++used;
  }
  /// The value in the chosen style.
  void value(double v) { used += format(v, room(VALUE_TEXT_CAPACITY)); }
  /// `n` in decimal.
  void number(std::uint32_t n) {
    char* const at = room(10);
    used += static_cast<std::size_t>(std::to_chars(at, at + 10, n).ptr - at);
  }
  /// Ends a record: passes the chunk on once it is large enough; a piece
  /// keeps everything.
  void endRecord() {
    if (sink != nullptr && used >= CHUNK)
      flush();
  }
  void flush() {
    if (used != 0 && sink != nullptr)
      sink->write(text());
    used = 0;
  }
  /// Writes `piece` after everything collected so far.
  void flushWith(std::string_view piece) {
    flush();
    if (!piece.empty() && sink != nullptr)
      sink->write(piece);
  }
  ValueStyle style() const { return valueStyle; }
  /// The bytes collected and not yet passed on.
  std::string_view text() const { return {buffer.get(), used}; }
  /// Forgets them, keeping the room.
  void clear() { used = 0; }
  /// Room for `bytes` in all before the buffer grows again.
  void reserve(std::size_t bytes) {
    if (bytes > capacity)
      grow(bytes);
  }

private:
  ChunkWriter(OutputSink* sink, ValueStyle style)
      : sink(sink), valueStyle(style),
        format(style == ValueStyle::EXACT ? formatExactValue : formatValue) {}

  // Room for `size` more bytes at the end, not yet counted.
  char* room(std::size_t size) {
    if (capacity - used < size)
      grow(used + size);
    return buffer.get() + used;
  }
  // A buffer of at least `least` bytes, left unwritten beyond the used ones,
  // so that its pages cost only as they fill.
  void grow(std::size_t least);

  OutputSink* sink;
  ValueStyle valueStyle;
  std::size_t (*format)(double, char*);
  std::unique_ptr<char[]> buffer;
  std::size_t used = 0;
  std::size_t capacity = 0;
};

/// Nodes per piece when the records are formatted over several threads.
constexpr std::size_t PIECE_NODES = std::size_t{1} << 16;
/// About the most bytes of formatted pieces held at a time.
constexpr std::size_t WINDOW_BYTES = std::size_t{64} << 20;

/// Writes the records [0, count) to `out` in order, `formatRecords(piece,
/// begin, end)` formatting records [begin, end) into `piece`. With more than
/// one bulk thread and at least two pieces of PIECE_NODES records, the pieces
/// are formatted on the bulk threads, a window of two per thread or of
/// WINDOW_BYTES in memory at a time, and passed on on the calling thread, so that the bytes, their
/// order, the progress calls and the errors of the sink are those of one
/// thread. `formatRecords` must depend on nothing but its records.
/// `progress`, when set, is called with (done, count) every PROGRESS_NODES
/// records, as reportProgress() does.
void writeRecords(ChunkWriter& out, std::size_t count,
                  const std::function<void(std::size_t, std::size_t)>* progress,
                  const std::function<void(ChunkWriter&, std::size_t, std::size_t)>& formatRecords);

/// writeRecords() with one call of `writeRecord(piece, i)` per record.
template <typename WriteRecord>
void writeEach(ChunkWriter& out, std::size_t count,
               const std::function<void(std::size_t, std::size_t)>* progress,
               const WriteRecord& writeRecord) {
  writeRecords(out, count, progress,
               [&writeRecord](ChunkWriter& piece, std::size_t begin, std::size_t end) {
                 for (std::size_t i = begin; i < end; ++i) {
                   writeRecord(piece, i);
                   piece.endRecord();
                 }
               });
}

/// The first i in [0, count) with refused(i), or count; looked for over the
/// bulk threads, so that checking every label before the first byte is
/// written costs little.
template <typename Refused>
std::size_t firstRefused(std::size_t count, const Refused& refused) {
  const unsigned int parts = ymr::bulkParts(count);
  std::vector<std::size_t> first(parts, count);
  ymr::runParts(parts, [&](unsigned int part) {
    const std::size_t end = count * (part + 1) / parts;
    for (std::size_t i = count * part / parts; i < end; ++i)
      if (refused(i)) {
        first[part] = i;
        return;
      }
  });
  return *std::min_element(first.begin(), first.end());
}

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
/// Whether checkXmlLabel() refuses `label`.
bool xmlLabelRefused(std::string_view label);

/// Refuses, as checkXmlLabel() does, the first node whose label or id XML
/// cannot hold, looking over the bulk threads.
void checkXmlLabels(const GraphInput& input, const char* format);

/// Refuses, with OutputError "WHAT "TEXT" ...", a text that is not UTF-8 or
/// that holds a character XML 1.0 forbids (as checkXmlLabel); `what` names
/// the text ("the value of node attribute \"x\"").
void checkXmlText(std::string_view text, const std::string& what, const char* format);

/// Asks for the memory at `address` ahead of its use: an edge record reads
/// the ids of two nodes anywhere in the graph, and waiting for each in turn
/// costs more than writing the record.
inline void prefetch(const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

/// Prefetches, for the record of edge `index` in `edges`, the ids its later
/// records read: where the texts of edge index + 2 * AHEAD's ends lie, then
/// the texts of edge index + AHEAD's, whose places arrived meanwhile.
inline void prefetchEdgeIds(const GraphInput& input, const std::vector<edge>& edges,
                            std::size_t index) {
  constexpr std::size_t AHEAD = 16;
  const LabelList& ids = input.ids.empty() ? input.labels : input.ids;
  const Graph& graph = *input.graph;
  if (index + 2 * AHEAD < edges.size()) {
    const std::pair<node, node>& ends = graph.ends(edges[index + 2 * AHEAD]);
    ids.prefetchPlace(ends.first.id);
    ids.prefetchPlace(ends.second.id);
  }
  if (index + AHEAD < edges.size()) {
    const std::pair<node, node>& ends = graph.ends(edges[index + AHEAD]);
    prefetch(ids[ends.first.id].data());
    prefetch(ids[ends.second.id].data());
  }
}

/// Appends `value` in decimal.
void putNumber(ChunkWriter& out, std::uint64_t value);

} // namespace ymr::io::detail

#endif // YELMORA_IO_SRC_TEXTOUTPUT_H
