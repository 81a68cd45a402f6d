// Escapes and refusals shared by the result writers.
#include "text/TextOutput.h"

#include <yelmora/io/MessageText.h>
#include <yelmora/io/ResultWriter.h>

#include <yelmora/Graph.h>

#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>

namespace ymr::io {

OutputSink::~OutputSink() = default;

} // namespace ymr::io

namespace ymr::io::detail {

namespace {

void callProgress(const std::function<void(std::size_t, std::size_t)>* progress, std::size_t begin,
                  std::size_t end, std::size_t count) {
  if (progress == nullptr || !*progress)
    return;
  const std::size_t step = ChunkWriter::PROGRESS_NODES;
  for (std::size_t done = (begin + step - 1) / step * step; done < end; done += step)
    (*progress)(done, count);
}

// The pieces in flight: piece p (from piece 1 on; the caller formats piece
// 0) is formatted into slot p % slots.size() once piece p - slots.size() has
// been passed on, so that memory stays at a few pieces however large the
// output.
class PieceWindow {
public:
  // `pieceBytes`: about how large a piece is, the room each slot starts
  // with, so that none grows by copying as it fills.
  PieceWindow(std::size_t count, std::size_t size, std::size_t pieceBytes, ValueStyle style,
              const std::function<void(ChunkWriter&, std::size_t, std::size_t)>& formatRecords)
      : count(count), pieces((count + PIECE_NODES - 1) / PIECE_NODES),
        formatRecords(formatRecords) {
    slots.reserve(size);
    for (std::size_t s = 0; s < size; ++s) {
      slots.emplace_back(style);
      slots.back().reserve(pieceBytes);
    }
    ready.assign(size, false);
  }

  std::size_t pieceCount() const { return pieces; }

  // A formatting thread: takes the next piece while there is one and room
  // for it.
  void work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return stopped || next == pieces || claimable(); });
      if (stopped || next == pieces)
        return;
      formatNext(lock);
    }
  }

  // The calling thread's wait for piece p, formatting others meanwhile;
  // returns its slot, which stays the caller's until released(p).
  ChunkWriter& awaitPiece(std::size_t p) {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      if (failure)
        std::rethrow_exception(failure);
      if (ready[p % slots.size()])
        return slots[p % slots.size()];
      if (claimable())
        formatNext(lock);
      else
        changed.wait(lock);
    }
  }

  void released(std::size_t p) {
    slots[p % slots.size()].clear();
    {
      const std::lock_guard<std::mutex> lock(mutex);
      ready[p % slots.size()] = false;
      written = p + 1;
    }
    changed.notify_all();
  }

  void stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      stopped = true;
    }
    changed.notify_all();
  }

private:
  bool claimable() const { return next < pieces && next < written + slots.size(); }

  // Formats piece `next` with the lock released; a failure (memory) stops
  // the window and reaches the calling thread.
  void formatNext(std::unique_lock<std::mutex>& lock) {
    const std::size_t p = next++;
    lock.unlock();
    std::exception_ptr caught;
    try {
      formatRecords(slots[p % slots.size()], p * PIECE_NODES,
                    std::min(count, (p + 1) * PIECE_NODES));
    } catch (...) {
      caught = std::current_exception();
    }
    lock.lock();
    if (caught) {
      if (!failure)
        failure = caught;
      stopped = true;
    } else {
      ready[p % slots.size()] = true;
    }
    changed.notify_all();
  }

  const std::size_t count;
  const std::size_t pieces;
  const std::function<void(ChunkWriter&, std::size_t, std::size_t)>& formatRecords;
  std::vector<ChunkWriter> slots;
  std::vector<bool> ready;
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 1;    // the next piece to format
  std::size_t written = 1; // the pieces passed on
  bool stopped = false;
  std::exception_ptr failure;
};

} // namespace

void ChunkWriter::grow(std::size_t least) {
  const std::size_t size = std::max(least, 2 * capacity);
  std::unique_ptr<char[]> larger(new char[size]);
  if (used != 0)
    std::memcpy(larger.get(), buffer.get(), used);
  buffer = std::move(larger);
  capacity = size;
}

void writeRecords(
    ChunkWriter& out, std::size_t count,
    const std::function<void(std::size_t, std::size_t)>* progress,
    const std::function<void(ChunkWriter&, std::size_t, std::size_t)>& formatRecords) {
  const unsigned int threads = bulkThreads();
  if (threads <= 1 || count < 2 * PIECE_NODES) {
    // One thread: the records go straight into the writer's chunk.
    for (std::size_t begin = 0; begin < count; begin += PIECE_NODES) {
      const std::size_t end = std::min(count, begin + PIECE_NODES);
      callProgress(progress, begin, end, count);
      formatRecords(out, begin, end);
      out.endRecord();
    }
    return;
  }
  // Piece 0, formatted here, shows how large a piece is, and so how many fit
  // in the window: two per thread, or fewer for large records.
  std::size_t slots = std::size_t{2} * threads;
  std::size_t pieceBytes = 0;
  {
    ChunkWriter first(out.style());
    callProgress(progress, 0, PIECE_NODES, count);
    formatRecords(first, 0, PIECE_NODES);
    pieceBytes = first.text().size();
    slots = std::max<std::size_t>(2, std::min(slots, WINDOW_BYTES / (pieceBytes + 1)));
    out.flushWith(first.text());
  }
  PieceWindow window(count, slots, pieceBytes + pieceBytes / 4, out.style(), formatRecords);
  // Part 0, on this thread, passes the pieces on in order (formatting some
  // itself while it waits); the other parts format. Wherever a part runs,
  // the window ends once part 0 does: a formatting part that starts later
  // finds nothing left.
  const auto helpers = static_cast<unsigned int>(
      std::min<std::size_t>({threads - 1, slots, window.pieceCount() - 1}));
  runParts(helpers + 1, [&](unsigned int part) {
    if (part != 0) {
      window.work();
      return;
    }
    struct StopAtEnd {
      PieceWindow& window;
      ~StopAtEnd() { window.stop(); }
    } stopAtEnd{window};
    for (std::size_t p = 1; p < window.pieceCount(); ++p) {
      ChunkWriter& piece = window.awaitPiece(p);
      const std::size_t begin = p * PIECE_NODES;
      callProgress(progress, begin, std::min(count, begin + PIECE_NODES), count);
      out.flushWith(piece.text());
      window.released(p);
    }
  });
}

void refuseLabel(std::string_view label, const char* why) {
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

// The escapers copy the runs of bytes that need no escape whole; most
// labels are one such run.

void jsonString(ChunkWriter& out, std::string_view text) {
  out.put('"');
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20)
      continue;
    out.put(text.substr(run, i - run));
    run = i + 1;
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
    default: {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      out.put(escaped);
    }
    }
  }
  out.put(text.substr(run));
  out.put('"');
}

void xmlText(ChunkWriter& out, std::string_view text) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* escape;
    switch (text[i]) {
    case '&':
      escape = "&amp;";
      break;
    case '<':
      escape = "&lt;";
      break;
    case '>':
      escape = "&gt;";
      break;
    case '"':
      escape = "&quot;";
      break;
    case '\t':
      escape = "&#9;";
      break;
    case '\n':
      escape = "&#10;";
      break;
    case '\r':
      escape = "&#13;";
      break;
    default:
      continue;
    }
    out.put(text.substr(run, i - run));
    out.put(escape);
    run = i + 1;
  }
  out.put(text.substr(run));
}

void xmlDouble(ChunkWriter& out, double v) {
  if (std::isnan(v))
    out.put("NaN");
  else if (std::isinf(v))
    out.put(v > 0 ? "INF" : "-INF");
  else
    out.value(v);
}

namespace {

// Why XML cannot hold `text`, or null.
const char* xmlProblem(std::string_view text) {
  if (!isValidUtf8(text))
    return "is not valid UTF-8";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
      return "holds a control character, which XML cannot hold";
    // U+FFFE and U+FFFF: EF BF BE, EF BF BF.
    if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE)
      return "holds U+FFFE or U+FFFF, which XML cannot hold";
  }
  return nullptr;
}

} // namespace

bool xmlLabelRefused(std::string_view label) {
  return xmlProblem(label) != nullptr;
}

void checkXmlLabel(std::string_view label, const char* format) {
  const char* why = xmlProblem(label);
  if (why == nullptr)
    return;
  if (!isValidUtf8(label))
    refuseLabel(label,
                (std::string("is not valid UTF-8, which ") + format + " output needs").c_str());
  refuseLabel(label, why);
}

void checkXmlLabels(const GraphInput& input, const char* format) {
  const std::size_t count = input.labels.size();
  const std::size_t refused = firstRefused(count, [&input](std::size_t i) {
    return xmlLabelRefused(input.labels[i]) || xmlLabelRefused(input.id(i));
  });
  if (refused < count) {
    checkXmlLabel(input.labels[refused], format);
    checkXmlLabel(input.id(refused), format);
  }
}

void putNumber(ChunkWriter& out, std::uint64_t value) {
  char text[24];
  out.put(std::string_view(
      text, static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text)));
}

void checkXmlText(std::string_view text, const std::string& what, const char* format) {
  const char* why = xmlProblem(text);
  if (why != nullptr && !isValidUtf8(text))
    why = "is not valid UTF-8, which the output needs";
  if (why != nullptr)
    throw OutputError(what + " " + quotedText(text) + " " + why + " (" + format + " output)");
}

} // namespace ymr::io::detail
