// DOT reading through Graphviz's own parser, libcgraph.
//
// libcgraph keeps its parser, lexer and error reporting in global state and
// is not thread-safe: DOT inputs are read one at a time, each waiting for its
// turn (other formats are not held up). Nothing else in the process may call
// libcgraph while a DOT input is read. Closing libcgraph's copy of a large
// graph takes a fifth of the parse, so a read hands it to a thread of its
// own and returns; the turn passes on once that close is over.
//
// The text is checked before libcgraph sees it, because some inputs that
// libcgraph accepts would cost it unbounded stack, memory or time: braces
// nested deeper than MAX_NESTING, tokens longer than MAX_TOKEN_BYTES, chains
// of quoted strings joined with '+' (each join copies the whole string so
// far), and edge keys that libcgraph keeps in a private table where the edge
// count below cannot see them.
#include "formats/FormatFunctions.h"

#include <yelmora/io/detail/LineScanner.h>

#include <yelmora/io/MessageText.h>
#include <yelmora/io/detail/GraphBuilder.h>

#include <graphviz/cgraph.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace ymr::io::detail {

namespace {

constexpr std::size_t MAX_NESTING = 1000;
// libcgraph's lexer reads 8 KiB at a time and rescans the token it is in at
// every refill, so a token costs time in the square of its length.
constexpr std::size_t MAX_TOKEN_BYTES = std::size_t{1} << 20;
// Bytes copied by the joins of one '+' chain: n parts of a string of length L
// copy about n * L / 2 bytes.
constexpr std::uint64_t MAX_JOIN_COPIES = std::uint64_t{256} << 20;
// An edge statement between two subgraphs makes |A| * |B| edges, so a small
// file can ask for billions; more edges than this per input byte (plus a
// floor) are refused before libcgraph has made them all.
constexpr std::uint64_t EDGES_PER_BYTE = 4;
constexpr std::uint64_t EDGE_FLOOR = std::uint64_t{1} << 20;

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

[[noreturn]] void fail(const InputBuffer& input, std::uint64_t line, const std::string& what) {
  throw InputError(input.name() + ":" + std::to_string(line) + ": " + what);
}

inline bool isIdByte(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '.' || c >= 0x80;
}

// What the check before libcgraph learns about the text.
struct PreScan {
  // The longest token, which bounds the length of libcgraph's messages.
  std::size_t longestToken = 0;
  // The line of the first token after the first graph's closing brace; 0 when
  // the text ends there.
  std::uint64_t afterFirstGraph = 0;
};

// One pass over the tokens as libcgraph's lexer splits them (comments, quoted
// strings with their escapes, HTML strings, runs of name characters); throws
// InputError for the inputs the file comment lists.
PreScan preScan(const InputBuffer& input, std::string_view text) {
  PreScan result;
  std::uint64_t line = 1;
  std::size_t depth = 0;
  bool firstGraphOpen = false, firstGraphClosed = false;
  bool lineStart = true;
  // The last significant tokens, for '+' chains and `key = value`.
  enum class Last { OTHER, QUOTED, PLUS, KEY, KEY_EQUALS } last = Last::OTHER;
  bool chainIsKey = false;
  std::uint64_t chainLength = 0, chainCopies = 0;
  const std::size_t n = text.size();
  std::size_t i = 0;

  auto tooLong = [&](std::size_t length, const char* what) {
    result.longestToken = std::max(result.longestToken, length);
    if (length > MAX_TOKEN_BYTES)
      fail(input, line,
           std::string(what) + " longer than " + std::to_string(MAX_TOKEN_BYTES >> 20) + " MiB");
  };
  auto keyValue = [&](bool hasPercent, bool isKeyValue) {
    if (hasPercent && isKeyValue)
      fail(input, line, "an edge key containing '%' is not supported");
  };

  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      lineStart = true;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
      continue;
    }
    const bool atLineStart = lineStart;
    lineStart = false;
    if ((c == '#' && atLineStart) || (c == '/' && i + 1 < n && text[i + 1] == '/')) {
      const std::size_t eol = text.find('\n', i);
      i = eol == std::string_view::npos ? n : eol;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const std::size_t close = text.find("*/", i + 2);
      const std::size_t stop = close == std::string_view::npos ? n : close + 2;
      line += static_cast<std::uint64_t>(
          std::count(text.begin() + static_cast<std::ptrdiff_t>(i),
                     text.begin() + static_cast<std::ptrdiff_t>(stop), '\n'));
      i = stop;
      continue;
    }
    if (firstGraphClosed && result.afterFirstGraph == 0)
      result.afterFirstGraph = line;
    const std::uint64_t tokenLine = line;
    if (c == '"') {
      // Inside quotes libcgraph takes \" and \\ as pairs and drops a
      // backslash-newline; nothing else is an escape.
      const std::size_t start = i++;
      bool percent = false;
      std::string head; // the unescaped text, as far as needed to tell "key"
      while (i < n && text[i] != '"') {
        if (text[i] == '\\' && i + 1 < n &&
            (text[i + 1] == '"' || text[i + 1] == '\\' || text[i + 1] == '\n')) {
          if (text[i + 1] == '\n')
            ++line;
          else if (head.size() < 4)
            head += text[i + 1] == '"' ? '"' : '\\';
          i += 2;
          continue;
        }
        if (text[i] == '\n')
          ++line;
        percent = percent || text[i] == '%';
        if (head.size() < 4)
          head += text[i];
        ++i;
      }
      i = std::min(n, i + 1);
      const std::size_t length = i - start;
      line = std::max(line, tokenLine);
      tooLong(length, "a quoted string");
      if (last == Last::PLUS) {
        chainLength += length;
        chainCopies += chainLength;
        if (chainCopies > MAX_JOIN_COPIES)
          fail(input, tokenLine, "a chain of strings joined with '+' is too long");
      } else {
        chainIsKey = last == Last::KEY_EQUALS;
        chainLength = length;
        chainCopies = 0;
      }
      keyValue(percent, chainIsKey);
      last = (head == "key" && last != Last::PLUS) ? Last::KEY : Last::QUOTED;
      continue;
    }
    if (c == '<') {
      // An HTML string: balanced angle brackets, no escapes.
      const std::size_t start = i;
      std::size_t nest = 0;
      bool percent = false;
      for (; i < n; ++i) {
        if (text[i] == '<') {
          ++nest;
        } else if (text[i] == '>') {
          if (--nest == 0) {
            ++i;
            break;
          }
        } else if (text[i] == '\n') {
          ++line;
        }
        percent = percent || text[i] == '%';
      }
      tooLong(i - start, "an HTML string");
      keyValue(percent, last == Last::KEY_EQUALS);
      last = Last::OTHER;
      continue;
    }
    if (isIdByte(c)) {
      const std::size_t start = i;
      while (i < n && isIdByte(static_cast<unsigned char>(text[i])))
        ++i;
      tooLong(i - start, "a name");
      last = text.substr(start, i - start) == "key" ? Last::KEY : Last::OTHER;
      continue;
    }
    ++i;
    if (c == '+' && last == Last::QUOTED) {
      last = Last::PLUS;
      continue;
    }
    last = (c == '=' && last == Last::KEY) ? Last::KEY_EQUALS : Last::OTHER;
    if (c == '{') {
      if (++depth > MAX_NESTING)
        fail(input, tokenLine, "braces nested more than " + std::to_string(MAX_NESTING) + " deep");
      firstGraphOpen = true;
    } else if (c == '}' && depth > 0) {
      if (--depth == 0 && firstGraphOpen)
        firstGraphClosed = true;
    }
  }
  return result;
}

// Names interned for libcgraph, NUL-terminated, in blocks that never move.
class NameArena {
public:
  std::string_view add(const char* text, std::size_t length) {
    if (blocks.empty() || used + length + 1 > blockSize) {
      blockSize = std::max(BLOCK, length + 1);
      blocks.push_back(std::make_unique<char[]>(blockSize));
      used = 0;
    }
    char* to = blocks.back().get() + used;
    std::memcpy(to, text, length);
    to[length] = '\0';
    used += length + 1;
    return std::string_view(to, length);
  }

private:
  static constexpr std::size_t BLOCK = std::size_t{1} << 20;
  std::vector<std::unique_ptr<char[]>> blocks;
  std::size_t used = 0, blockSize = 0;
};

// Node names to their index in order of creation: open addressing over a flat
// array of (hash tag, index) words, so that a lookup touches one slot and the
// name it compares with; libcgraph looks a name up at every mention.
class NodeTable {
public:
  static constexpr std::uint32_t NONE = 0xFFFFFFFFu;

  std::uint32_t find(std::string_view name) const {
    if (slots.empty())
      return NONE;
    const std::uint64_t hash = std::hash<std::string_view>()(name);
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const std::uint64_t word = slots[slot];
      if (word == 0)
        return NONE;
      const auto index = static_cast<std::uint32_t>(word) - 1;
      if ((word >> 32) == (hash >> 32) && names[index] == name)
        return index;
    }
  }
  // `name` is new and stays valid; returns its index.
  std::uint32_t add(std::string_view name) {
    if (2 * (names.size() + 1) > slots.size())
      grow();
    const auto index = static_cast<std::uint32_t>(names.size());
    names.push_back(name);
    place(std::hash<std::string_view>()(name), index);
    return index;
  }
  std::size_t size() const { return names.size(); }
  const std::vector<std::string_view>& views() const { return names; }

private:
  void place(std::uint64_t hash, std::uint32_t index) {
    std::size_t slot = hash & mask;
    while (slots[slot] != 0)
      slot = (slot + 1) & mask;
    slots[slot] = (hash >> 32 << 32) | (std::uint64_t{index} + 1);
  }
  void grow() {
    slots.assign(std::max<std::size_t>(64, slots.size() * 2), 0);
    mask = slots.size() - 1;
    for (std::uint32_t i = 0; i < names.size(); ++i)
      place(std::hash<std::string_view>()(names[i]), i);
  }

  std::vector<std::uint64_t> slots;
  std::size_t mask = 0;
  std::vector<std::string_view> names;
};

// Everything one read shares with the libcgraph callbacks; there is one read
// at a time (the mutex), so the callbacks find it through `current`.
struct Reading {
  const InputBuffer* input = nullptr;
  const ReadOptions* options = nullptr;
  const char* begin = nullptr;
  const char* next = nullptr;
  const char* end = nullptr;
  std::uint64_t linesHanded = 1;
  std::size_t nextReport = 0;

  // libcgraph object ids: node i (in order of creation) has id 2 * (i + 1);
  // subgraph and edge-key names have even ids of their own; anonymous
  // objects get odd ids.
  std::shared_ptr<NameArena> arena = std::make_shared<NameArena>();
  NodeTable nodeIds;
  std::unordered_map<std::string_view, IDTYPE> otherIds;
  std::vector<std::string_view> otherNames;
  IDTYPE anonymous = 1;

  std::uint64_t edgesMade = 0, edgeLimit = 0;
  std::uint64_t nodeLimitLine = 0, edgeLimitLine = 0;

  struct Message {
    bool error;
    std::string text;
  };
  std::string pending;
  std::vector<Message> messages;
  bool priming = false;
};

Reading* current = nullptr;

// Whose turn it is to use libcgraph. Never destroyed: a background close may
// still run while the program exits.
class CgraphTurn {
public:
  static CgraphTurn& get() {
    static CgraphTurn* const turn = new CgraphTurn;
    return *turn;
  }
  void acquire() {
    std::unique_lock<std::mutex> lock(mutex);
    free.wait(lock, [this] { return !busy; });
    busy = true;
  }
  void release() {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      busy = false;
    }
    free.notify_one();
  }

private:
  std::mutex mutex;
  std::condition_variable free;
  bool busy = false;
};

// Holds the turn until released here or handed to the closing thread.
struct Turn {
  Turn() { CgraphTurn::get().acquire(); }
  ~Turn() {
    if (held)
      CgraphTurn::get().release();
  }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;
  bool held = true;
};

// The callbacks run inside libcgraph's C code: they must not throw.

int readChunk(void* channel, char* buffer, int size) noexcept {
  // One line at a time, as libcgraph's own file reader does, so that the
  // lines handed out tell where the lexer is.
  auto* reading = static_cast<Reading*>(channel);
  const auto available = static_cast<std::size_t>(reading->end - reading->next);
  std::size_t count = std::min(available, static_cast<std::size_t>(std::max(size, 0)));
  if (count == 0)
    return 0; // an empty input has no bytes, perhaps not even an address
  if (const void* eol = std::memchr(reading->next, '\n', count)) {
    count = static_cast<std::size_t>(static_cast<const char*>(eol) - reading->next) + 1;
    ++reading->linesHanded;
  }
  std::memcpy(buffer, reading->next, count);
  reading->next += count;
  const ReadOptions& options = *reading->options;
  const auto done = static_cast<std::size_t>(reading->next - reading->begin);
  if (options.progress && done >= reading->nextReport) {
    try {
      options.progress(done, static_cast<std::size_t>(reading->end - reading->begin));
    } catch (...) {
    }
    reading->nextReport = done + std::max<std::size_t>(options.progressStep, 1);
  }
  return static_cast<int>(count);
}

int putNothing(void*, const char*) noexcept {
  return 0;
}

int flushNothing(void*) noexcept {
  return 0;
}

void* openIds(Agraph_t*, Agdisc_t*) noexcept {
  return current;
}

long mapId(void* state, int kind, char* text, IDTYPE* id, int create) noexcept {
  auto* reading = static_cast<Reading*>(state);
  if (kind == AGEDGE || kind == AGINEDGE) {
    kind = AGEDGE;
    if (create) {
      if (reading->edgesMade >= reading->edgeLimit) {
        if (reading->edgeLimitLine == 0)
          reading->edgeLimitLine = reading->linesHanded;
        return 0; // libcgraph then makes no edge and goes on
      }
      ++reading->edgesMade;
    }
  }
  if (text == nullptr) {
    *id = reading->anonymous;
    reading->anonymous += 2;
    return 1;
  }
  const std::string_view wanted(text);
  if (kind == AGNODE) {
    NodeTable& ids = reading->nodeIds;
    std::uint32_t index = ids.find(wanted);
    if (index == NodeTable::NONE) {
      if (!create)
        return 0;
      index = ids.add(reading->arena->add(text, wanted.size()));
      if (ids.size() > reading->options->maxElements && reading->nodeLimitLine == 0)
        reading->nodeLimitLine = reading->linesHanded;
    }
    *id = (static_cast<IDTYPE>(index) + 1) * 2;
    return 1;
  }
  const auto found = reading->otherIds.find(wanted);
  if (found != reading->otherIds.end()) {
    *id = found->second;
    return 1;
  }
  if (!create)
    return 0;
  const std::string_view name = reading->arena->add(text, wanted.size());
  reading->otherNames.push_back(name);
  *id = static_cast<IDTYPE>(reading->otherNames.size()) * 2;
  reading->otherIds.emplace(name, *id);
  return 1;
}

long allocId(void*, int, IDTYPE) noexcept {
  return 0;
}

void freeId(void*, int, IDTYPE) noexcept {}

char* printId(void* state, int kind, IDTYPE id) noexcept {
  auto* reading = static_cast<Reading*>(state);
  if (id % 2 != 0 || id == 0)
    return nullptr;
  const auto& names = kind == AGNODE ? reading->nodeIds.views() : reading->otherNames;
  const std::size_t index = id / 2 - 1;
  // The arena keeps every name NUL-terminated; libcgraph does not write to it.
  return index < names.size() ? const_cast<char*>(names[index].data()) : nullptr;
}

void closeIds(void*) noexcept {}

void registerId(void*, int, void*) noexcept {}

int takeMessage(char* piece) noexcept {
  Reading* reading = current;
  if (reading == nullptr || reading->priming)
    return 0;
  reading->pending += piece;
  if (reading->pending.empty() || reading->pending.back() != '\n')
    return 0;
  std::string text = std::move(reading->pending);
  reading->pending.clear();
  text.pop_back();
  bool error = true;
  if (startsWith(text, "Error: ")) {
    text.erase(0, 7);
  } else if (startsWith(text, "Warning: ")) {
    text.erase(0, 9);
    error = false;
  }
  reading->messages.push_back({error, std::move(text)});
  return 0;
}

// libcgraph formats a message into a buffer of its own, 1 KiB at first; when
// a message is longer it grows the buffer but formats again with the
// arguments already used up (reading past them). A message whose text has no
// conversions grows it safely, so the buffer is grown ahead to fit the
// longest token of the input (the longest part of any message).
void primeMessageBuffer(Reading& reading, std::size_t longestToken) {
  static std::size_t primed = 1024;
  const std::size_t needed = longestToken + 4096;
  if (needed <= primed)
    return;
  const std::string filler(needed, ' ');
  reading.priming = true;
  agerr(AGWARN, filler.c_str());
  reading.priming = false;
  primed = needed + 1;
}

// "FILE:LINE: what" for one of libcgraph's messages: the line it names (or
// where the lexer was), the token it quotes made safe.
std::string describe(const Reading& reading, std::string text) {
  std::uint64_t line = reading.linesHanded;
  const std::size_t at = text.find(" in line ");
  if (at != std::string::npos) {
    std::size_t digits = at + 9;
    std::uint64_t number = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])) &&
           number < (std::uint64_t{1} << 60))
      number = number * 10 + static_cast<std::uint64_t>(text[digits++] - '0');
    if (digits > at + 9) {
      line = number;
      std::size_t stop = digits;
      if (text.compare(stop, 9, " of input") == 0)
        stop += 9;
      text.erase(at, stop - at);
    }
  }
  std::string shown;
  const std::size_t open = text.find('\'');
  const std::size_t close = text.rfind('\'');
  if (open != std::string::npos && close > open)
    shown = shownText(text.substr(0, open)) +
            quotedText(std::string_view(text).substr(open + 1, close - open - 1)) +
            shownText(text.substr(close + 1));
  else
    shown = shownText(text);
  return reading.input->name() + ":" + std::to_string(line) + ": " + shown;
}

// Restores libcgraph's error function and the current reading on every exit.
struct CgraphSession {
  explicit CgraphSession(Reading& reading) : previous(agseterrf(takeMessage)) {
    current = &reading;
  }
  ~CgraphSession() {
    current = nullptr;
    agseterrf(previous);
  }
  CgraphSession(const CgraphSession&) = delete;
  CgraphSession& operator=(const CgraphSession&) = delete;
  agusererrf previous;
};

// The disciplines outlive every graph: libcgraph keeps pointers to them.
Agiodisc_t ioDiscipline = {readChunk, putNothing, flushNothing};
Agiddisc_t idDiscipline = {openIds, mapId, allocId, freeId, printId, closeIds, registerId};
Agdisc_t discipline = {&AgMemDisc, &idDiscipline, &ioDiscipline};

struct GraphCloser {
  void operator()(Agraph_t* g) const { agclose(g); }
};
using GraphHandle = std::unique_ptr<Agraph_t, GraphCloser>;

} // namespace

bool looksLikeDot(std::string_view head) {
  std::size_t p = 0;
  const std::size_t n = head.size();
  bool lineStart = true;
  // Blanks and comments; false when the head ends inside them.
  auto skip = [&] {
    while (p < n) {
      const char c = head[p];
      if (c == '\n') {
        lineStart = true;
        ++p;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++p;
      } else if ((c == '#' && lineStart) || startsWith(head.substr(p), "//")) {
        const std::size_t eol = head.find('\n', p);
        if (eol == std::string_view::npos)
          return false;
        p = eol;
      } else if (startsWith(head.substr(p), "/*")) {
        const std::size_t close = head.find("*/", p + 2);
        if (close == std::string_view::npos)
          return false;
        p = close + 2;
        lineStart = false;
      } else {
        return true;
      }
    }
    return false;
  };
  auto word = [&](std::string_view expected) {
    if (n - p < expected.size())
      return false;
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(head[p + i])) != expected[i])
        return false;
    if (p + expected.size() < n && isIdByte(static_cast<unsigned char>(head[p + expected.size()])))
      return false;
    p += expected.size();
    lineStart = false;
    return true;
  };
  if (!skip())
    return false;
  if (word("strict") && !skip())
    return false;
  if (!word("graph") && !word("digraph"))
    return false;
  if (!skip())
    return false;
  const char c = head[p];
  if (c == '"') {
    for (++p; p < n && head[p] != '"'; ++p)
      if (head[p] == '\\')
        ++p;
    if (p >= n)
      return false;
    ++p;
  } else if (c == '<') {
    std::size_t nest = 0;
    for (; p < n; ++p) {
      if (head[p] == '<')
        ++nest;
      else if (head[p] == '>' && --nest == 0)
        break;
    }
    if (p >= n)
      return false;
    ++p;
  } else if (isIdByte(static_cast<unsigned char>(c)) || c == '-') {
    ++p;
    while (p < n && isIdByte(static_cast<unsigned char>(head[p])))
      ++p;
  }
  lineStart = false;
  return skip() && head[p] == '{';
}

namespace {

// The graph libcgraph parses from `text`, as ids, names and edges; the
// caller holds the libcgraph lock and closes `graph` (which holds no text
// of `parsed`).
ParsedGraph parse(const InputBuffer& input, std::string_view text, const PreScan& scan,
                  const ReadOptions& options, GraphHandle& graph) {
  Reading reading;
  reading.input = &input;
  reading.options = &options;
  reading.begin = input.bytes().data();
  reading.next = text.data();
  reading.end = text.data() + text.size();
  reading.nextReport = options.progressStep;
  reading.edgeLimit = std::min<std::uint64_t>(
      options.maxElements, EDGE_FLOOR + EDGES_PER_BYTE * static_cast<std::uint64_t>(text.size()));

  const CgraphSession session(reading);
  primeMessageBuffer(reading, scan.longestToken);
  agsetfile(nullptr);
  agreadline(1);
  agreseterrors();
  graph.reset(agread(&reading, &discipline));
  const bool failed = agerrors() >= AGERR;
  // A second graph would stay buffered in libcgraph's lexer for the next
  // read; it is read here too, and refused.
  bool another = false;
  if (graph) {
    const std::size_t before = reading.messages.size();
    while (GraphHandle extra{agread(&reading, &discipline)})
      another = true;
    if (!another && agerrors() >= AGERR) {
      for (std::size_t i = before; i < reading.messages.size(); ++i)
        if (reading.messages[i].error)
          throw InputError(describe(reading, reading.messages[i].text));
      fail(input, reading.linesHanded, "text after the graph");
    }
  }
  if (!graph || failed) {
    for (const Reading::Message& message : reading.messages)
      if (message.error)
        throw InputError(describe(reading, message.text));
    if (!reading.messages.empty())
      throw InputError(describe(reading, reading.messages.front().text));
    fail(input, reading.linesHanded, "no DOT graph in the file");
  }
  if (another)
    fail(input, std::max<std::uint64_t>(scan.afterFirstGraph, 1),
         "more than one graph; only one graph per file is read");
  if (reading.nodeLimitLine != 0)
    fail(input, reading.nodeLimitLine,
         "more than " + std::to_string(options.maxElements) + " nodes");
  if (reading.edgeLimitLine != 0) {
    if (reading.edgeLimit == options.maxElements)
      fail(input, reading.edgeLimitLine,
           "more than " + std::to_string(options.maxElements) + " edges");
    fail(input, reading.edgeLimitLine,
         "the edge statements make more than " + std::to_string(reading.edgeLimit) +
             " edges, too many for the size of the file");
  }
  if (options.warning)
    for (const Reading::Message& message : reading.messages)
      options.warning(describe(reading, message.text));

  ParsedGraph parsed;
  parsed.source = input.name();
  Agraph_t* g = graph.get();
  const auto nodeCount = static_cast<std::size_t>(agnnodes(g));
  // libcgraph lists nodes in creation order, which is the order in which the
  // id callback named them; `position` maps the two anyway. Names starting
  // with '%' are libcgraph's own (kept in a table of its own, odd ids).
  const std::vector<std::string_view>& nodeNames = reading.nodeIds.views();
  std::vector<std::uint32_t> position(nodeNames.size(), 0);
  std::unordered_map<IDTYPE, std::uint32_t> localPosition;
  if (nodeCount > options.maxElements)
    fail(input, reading.linesHanded, "more than " + std::to_string(options.maxElements) + " nodes");
  parsed.ids.reserve(nodeCount);
  std::string attribute = options.labelAttribute.empty() ? "label" : options.labelAttribute;
  Agsym_t* labelSymbol = options.labelAttribute == "id"
                             ? nullptr
                             : agattr(g, AGNODE, const_cast<char*>(attribute.c_str()), nullptr);
  if (labelSymbol != nullptr)
    parsed.names.reserve(nodeCount);
  for (Agnode_t* n = agfstnode(g); n != nullptr; n = agnxtnode(g, n)) {
    const IDTYPE id = AGID(n);
    const auto at = static_cast<std::uint32_t>(parsed.ids.size());
    if (id % 2 == 0 && id != 0 && id / 2 - 1 < nodeNames.size()) {
      position[id / 2 - 1] = at;
      parsed.ids.push_back(nodeNames[id / 2 - 1]);
    } else {
      localPosition.emplace(id, at);
      const char* name = agnameof(n);
      parsed.ids.push_back(reading.arena->add(name, std::strlen(name)));
    }
    if (labelSymbol != nullptr) {
      const char* value = agxget(n, labelSymbol);
      const std::size_t length = value == nullptr ? 0 : std::strlen(value);
      // "\\N" stands for the node's name.
      if (length == 0 || std::strcmp(value, "\\N") == 0)
        parsed.names.emplace_back();
      else
        parsed.names.push_back(reading.arena->add(value, length));
    }
  }

  // Edges in the order they were made: libcgraph numbers them 1, 2, ... in a
  // sequence field of 28 bits; past that they keep the order of their tails.
  // Counted here: agnedges() sums libcdt's dtsize(), which recurses once per
  // edge of a node's tree and overflows the stack at a hub of ~600,000.
  std::size_t edgeCount = 0;
  for (Agnode_t* n = agfstnode(g); n != nullptr; n = agnxtnode(g, n))
    for (Agedge_t* e = agfstout(g, n); e != nullptr; e = agnxtout(g, e))
      ++edgeCount;
  constexpr std::size_t SEQUENCE_LIMIT = std::size_t{1} << 28;
  auto nodeOf = [&](Agnode_t* n) {
    const IDTYPE id = AGID(n);
    return node(id % 2 == 0 && id != 0 && id / 2 - 1 < position.size() ? position[id / 2 - 1]
                                                                       : localPosition.at(id));
  };
  bool bySequence = edgeCount < SEQUENCE_LIMIT;
  if (bySequence) {
    parsed.edges.assign(edgeCount, std::pair<node, node>(node(), node()));
    for (Agnode_t* n = agfstnode(g); n != nullptr && bySequence; n = agnxtnode(g, n))
      for (Agedge_t* e = agfstout(g, n); e != nullptr; e = agnxtout(g, e)) {
        const std::size_t sequence = AGSEQ(e);
        if (sequence < 1 || sequence > edgeCount || parsed.edges[sequence - 1].first.isValid()) {
          bySequence = false;
          break;
        }
        parsed.edges[sequence - 1] = {nodeOf(n), nodeOf(aghead(e))};
      }
  }
  if (!bySequence) {
    parsed.edges.clear();
    for (Agnode_t* n = agfstnode(g); n != nullptr; n = agnxtnode(g, n))
      for (Agedge_t* e = agfstout(g, n); e != nullptr; e = agnxtout(g, e))
        parsed.edges.emplace_back(nodeOf(n), nodeOf(aghead(e)));
  }
  parsed.directed = agisdirected(g) != 0;
  parsed.storage = reading.arena;
  return parsed;
}

} // namespace

GraphInput readDot(std::shared_ptr<const InputBuffer> input, const ReadOptions& options) {
  const std::string_view text = withoutByteOrderMark(input->bytes());
  const PreScan scan = preScan(*input, text);
  Turn turn;
  GraphHandle graph;
  ParsedGraph parsed = parse(*input, text, scan, options, graph);
  if (options.progress)
    options.progress(input->bytes().size(), input->bytes().size());
  try {
    std::thread([g = graph.get()] {
      agclose(g);
      CgraphTurn::get().release();
    }).detach();
    static_cast<void>(graph.release());
    turn.held = false;
  } catch (const std::system_error&) {
    graph.reset(); // no thread: closed here
  }
  return buildGraph(std::move(parsed), options);
}

} // namespace ymr::io::detail
