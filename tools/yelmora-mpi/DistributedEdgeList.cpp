// Reading in ranges: every label occurrence to the rank that owns the label,
// which finds its first occurrence; the range holding that numbers it, and
// the ids go back to every occurrence; then the edge ends to the owners of
// their nodes.
#include "DistributedEdgeList.h"

#include <yelmora/io/EdgeListLines.h>
#include <yelmora/io/InputBuffer.h>
#include <yelmora/io/MessageText.h>
#include <yelmora/io/detail/LabelTable.h>
#include <yelmora/io/detail/TextIndex.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace ymr::mpi {

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// A digest of a copy of the input, cheap next to reading it: FNV-1a over its
// first and last 64 KiB and 4 KiB on either side of every rank's nominal
// range start, at places found from `size` (rank 0's), so that two copies
// that differ in length, at an end, or where the ranges meet are told apart.
std::uint64_t copyDigest(std::string_view text, std::uint64_t size, int ranks) {
  constexpr std::size_t END = std::size_t{64} << 10;
  constexpr std::size_t AROUND = std::size_t{4} << 10;
  std::uint64_t hash = 14695981039346656037ull;
  const auto add = [&](std::size_t from, std::size_t length) {
    from = std::min<std::size_t>(from, text.size());
    length = std::min(length, text.size() - from);
    for (std::size_t i = from; i < from + length; ++i)
      hash = (hash ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
  };
  const auto whole = static_cast<std::size_t>(size);
  add(0, END);
  add(whole > END ? whole - END : 0, END);
  for (int r = 1; r < ranks; ++r) {
    const std::size_t nominal =
        whole / static_cast<std::size_t>(ranks) * static_cast<std::size_t>(r);
    add(nominal > AROUND ? nominal - AROUND : 0, 2 * AROUND);
  }
  return hash;
}

std::string hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0)
    return "an unknown host";
  return name;
}

// Sends or receives `size` bytes at `data` in pieces that an int counts.
void sendBytes(const char* data, std::size_t size, int to, MPI_Comm comm) {
  constexpr std::size_t PIECE = std::size_t{1} << 30;
  for (std::size_t done = 0; done < size; done += PIECE)
    MPI_Send(data + done, static_cast<int>(std::min(PIECE, size - done)), MPI_CHAR, to, 3, comm);
}
void receiveBytes(char* data, std::size_t size, int from, MPI_Comm comm) {
  constexpr std::size_t PIECE = std::size_t{1} << 30;
  for (std::size_t done = 0; done < size; done += PIECE)
    MPI_Recv(data + done, static_cast<int>(std::min(PIECE, size - done)), MPI_CHAR, from, 3, comm,
             MPI_STATUS_IGNORE);
}

// Where the lines of rank `r` of `ranks` begin: the first line start at or
// after its even share of the bytes.
std::size_t rangeStart(std::string_view text, int r, int ranks) {
  if (r >= ranks)
    return text.size();
  const auto share = static_cast<std::size_t>(ranks);
  const auto k = static_cast<std::size_t>(r);
  // In two parts, so that size * r cannot overflow.
  const std::size_t nominal = text.size() / share * k + text.size() % share * k / share;
  if (nominal == 0)
    return 0;
  const void* eol = std::memchr(text.data() + nominal - 1, '\n', text.size() - (nominal - 1));
  return eol == nullptr ? text.size()
                        : static_cast<std::size_t>(static_cast<const char*>(eol) - text.data()) + 1;
}

// The rank that numbers a label: a number's owner is its value mod P, so
// that each owner's numbers are dense in value / P and its array covers 1/P
// of the values; other labels go by their hash.
int ownerOfLabel(std::string_view label, std::int64_t number, int ranks) {
  if (number >= 0)
    return static_cast<int>(static_cast<std::uint64_t>(number) % static_cast<std::uint64_t>(ranks));
  return static_cast<int>(std::hash<std::string_view>{}(label) % static_cast<std::size_t>(ranks));
}

// An occurrence of a label on its way to its owner, in a stream of bytes: a
// 32-bit word, then, for a number whose quotient by P does not fit in it,
// the quotient in 8 bytes, or for another label its text.
constexpr std::uint32_t TEXT = 1u << 31; // a text, its length in the low 30 bits
constexpr std::uint32_t LONE = 1u << 30; // a row of the label alone: no edge end
constexpr std::uint32_t WIDE = LONE - 1; // the quotient follows in 8 bytes
constexpr std::size_t LONGEST_LABEL = WIDE;
// How far ahead a walk over the occurrences an owner received asks for the
// records of their labels, which lie in a random order.
constexpr std::size_t LOOKAHEAD = 16;

// The bytes of one occurrence's message.
std::size_t messageSize(std::string_view label, std::int64_t number, int ranks) {
  if (number < 0)
    return 4 + label.size();
  return static_cast<std::uint64_t>(number) / static_cast<std::uint64_t>(ranks) < WIDE ? 4 : 12;
}

char* writeMessage(char* at, std::string_view label, std::int64_t number, bool lone, int ranks) {
  const std::uint32_t loneBit = lone ? LONE : 0;
  if (number < 0) {
    if (label.size() > LONGEST_LABEL)
      throw std::length_error("a label of 1 GiB or more");
    const std::uint32_t word = TEXT | loneBit | static_cast<std::uint32_t>(label.size());
    std::memcpy(at, &word, 4);
    std::memcpy(at + 4, label.data(), label.size());
    return at + 4 + label.size();
  }
  const std::uint64_t quotient =
      static_cast<std::uint64_t>(number) / static_cast<std::uint64_t>(ranks);
  const std::uint32_t word =
      loneBit | (quotient < WIDE ? static_cast<std::uint32_t>(quotient) : WIDE);
  std::memcpy(at, &word, 4);
  if (quotient < WIDE)
    return at + 4;
  std::memcpy(at + 4, &quotient, 8);
  return at + 12;
}

// The labels one rank owns, each numbered 0, 1, ... (its index d) when it
// first comes: numbers by their quotient by P (an array while the quotients
// stay below a bound that the input's size sets, a hash beyond it), other
// labels by their text, kept here.
class OwnerTable {
public:
  explicit OwnerTable(std::uint64_t denseBound) : denseLimit(denseBound) {}

  // The index of a number's quotient, or NONE, having made it `next`.
  void prefetchNumber(std::uint64_t quotient) const {
    if (quotient < byQuotient.size())
      __builtin_prefetch(byQuotient.data() + quotient);
  }
  std::uint32_t findOrAddNumber(std::uint64_t quotient, std::uint32_t next) {
    if (quotient < denseLimit) {
      if (quotient >= byQuotient.size())
        byQuotient.resize(
            std::min<std::uint64_t>(denseLimit,
                                    std::max<std::uint64_t>(quotient + 1, 2 * byQuotient.size())),
            NONE);
      std::uint32_t& slot = byQuotient[quotient];
      if (slot != NONE)
        return slot;
      slot = next;
      return NONE;
    }
    const auto [at, added] = byLargeQuotient.emplace(quotient, next);
    return added ? NONE : at->second;
  }
  std::uint32_t findOrAddText(std::string_view text, std::uint32_t next) {
    const auto textOf = [this](std::uint32_t t) { return texts[t]; };
    const std::uint32_t t =
        byText.findOrAdd(text, static_cast<std::uint32_t>(texts.size()), textOf);
    if (t != NONE)
      return indexOfText[t];
    texts.push_back(copies.emplace_back(text));
    indexOfText.push_back(next);
    return NONE;
  }

  static constexpr std::uint32_t NONE = io::TextIndex::NONE;

private:
  std::uint64_t denseLimit;
  std::vector<std::uint32_t> byQuotient;
  std::unordered_map<std::uint64_t, std::uint32_t> byLargeQuotient;
  io::TextIndex byText;
  std::vector<std::string_view> texts;
  std::deque<std::string> copies;
  std::vector<std::uint32_t> indexOfText;
};

// The text being read: the mapped file, or this rank's range of an input
// that one rank read.
struct Storage {
  std::unique_ptr<io::InputBuffer> input;
  std::vector<char> range;
};

// A range to hand out: where it starts in the text, and its length.
struct RangePlace {
  std::uint64_t from, size;
};

// "FILE:LINE: ...": the line of a fault, which orders the faults of the
// ranks.
std::uint64_t lineOf(const std::string& name, const std::string& message) {
  const std::string_view rest = std::string_view(message).substr(name.size() + 1);
  return std::strtoull(std::string(rest.substr(0, rest.find(':'))).c_str(), nullptr, 10);
}

// Opens the input on the ranks that read it; true when rank 0 alone reads it
// for all.
bool openInput(Exchange& exchange, const std::string& path, Storage& storage) {
  const int me = exchange.rank();
  const MPI_Comm comm = exchange.communicator();
  auto open = [&](std::string& failure) {
    try {
      storage.input = std::make_unique<io::InputBuffer>(io::InputBuffer::open(path));
    } catch (const io::InputError& error) {
      failure = error.what();
    }
  };
  // A compressed file or a stream cannot be entered in the middle: rank 0
  // reads it whole and hands the ranges out. A plain file is mapped by every
  // rank, which touches only its own range.
  std::string failure;
  if (me == 0)
    open(failure);
  exchange.agree(failure.empty() ? nullptr : &failure, 0);
  int oneReader = me == 0 && (path == "-" || storage.input->compression() != io::Compression::NONE);
  MPI_Bcast(&oneReader, 1, MPI_INT, 0, comm);
  if (oneReader == 0 && me != 0)
    open(failure);
  exchange.agree(failure.empty() ? nullptr : &failure, 0);
  return oneReader != 0;
}

// The shape of the rows, found by rank 0 and told to all, with the size of
// the text in `textSize`. The shape is in the first rows, so that a fault
// there is the first of the file; only rank 0 gives the notice.
io::EdgeListShape shapeOfRows(Exchange& exchange, std::string_view text, const std::string& name,
                              const io::ReadOptions& options, std::uint64_t& textSize) {
  const MPI_Comm comm = exchange.communicator();
  io::EdgeListShape shape;
  std::string failure;
  std::uint64_t failedLine = 0;
  if (exchange.rank() == 0) {
    try {
      shape = io::edgeListShape(text, name, options);
    } catch (const io::InputError& error) {
      failure = error.what();
      failedLine = lineOf(name, failure);
    }
  }
  exchange.agree(failure.empty() ? nullptr : &failure, failedLine);
  MPI_Bcast(&shape, static_cast<int>(sizeof shape), MPI_BYTE, 0, comm);
  textSize = text.size();
  MPI_Bcast(&textSize, 1, MPI_UINT64_T, 0, comm);
  return shape;
}

// Copies "at the same path on every machine" must be the same file, or the
// ranges would not meet; the modification time proves nothing (cp and scp
// change it). Every rank compares its size and digest with rank 0's, whose
// size is `textSize`.
void compareCopies(Exchange& exchange, std::string_view text, const std::string& name,
                   std::uint64_t textSize) {
  const int me = exchange.rank();
  std::string failure;
  std::uint64_t digest = copyDigest(text, textSize, exchange.size());
  const std::uint64_t mine = digest;
  MPI_Bcast(&digest, 1, MPI_UINT64_T, 0, exchange.communicator());
  if (text.size() != textSize || mine != digest)
    failure = name + ": the copy on rank " + std::to_string(me) + " (host " +
              io::shownText(hostName()) + ") differs from rank 0's: " +
              (text.size() != textSize ? std::to_string(text.size()) +
                                             " bytes where rank 0's has " + std::to_string(textSize)
                                       : std::string("the same size but other bytes")) +
              "; every rank must read the same file";
  exchange.agree(failure.empty() ? nullptr : &failure, static_cast<std::uint64_t>(me));
}

// This rank's lines of the text, at `place`: in the text each rank mapped,
// or sent by rank 0 when it alone read the input.
std::string_view shareRange(Exchange& exchange, std::string_view text, bool oneReader,
                            Storage& storage, RangePlace& place) {
  const int me = exchange.rank();
  const int ranks = exchange.size();
  const MPI_Comm comm = exchange.communicator();
  if (!oneReader) {
    place.from = rangeStart(text, me, ranks);
    place.size = rangeStart(text, me + 1, ranks) - place.from;
    return text.substr(place.from, place.size);
  }
  std::vector<RangePlace> places;
  if (me == 0)
    for (int r = 0; r < ranks; ++r) {
      const std::size_t from = rangeStart(text, r, ranks);
      places.push_back({from, rangeStart(text, r + 1, ranks) - from});
    }
  MPI_Scatter(places.data(), static_cast<int>(sizeof(RangePlace)), MPI_BYTE, &place,
              static_cast<int>(sizeof(RangePlace)), MPI_BYTE, 0, comm);
  if (me == 0) {
    for (int r = 1; r < ranks; ++r) {
      const RangePlace& other = places[static_cast<std::size_t>(r)];
      sendBytes(text.data() + other.from, other.size, r, comm);
    }
    storage.range.assign(text.data(), text.data() + place.size);
    storage.input.reset();
  } else {
    storage.range.resize(place.size);
    receiveBytes(storage.range.data(), place.size, 0, comm);
  }
  return std::string_view(storage.range.data(), storage.range.size());
}

// Pages of the mapped input between `begin` and `end` go back to the file
// (its page cache), from which they come again when they are read again;
// an input read into memory keeps them.
void dropPages(const Storage& storage, const char* begin, const char* end) {
  if (!storage.input || begin >= end)
    return;
  const io::InputBuffer::MappedRange mapped = io::InputBuffer::mappingAt(begin);
  if (mapped.begin == nullptr)
    return;
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
  const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(end) / page * page;
  const auto limit = reinterpret_cast<std::uintptr_t>(mapped.begin) + mapped.length;
  if (from < to && to <= limit)
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

// A piece of a range, read in one round: its bytes in the range, the number
// of its first line, and its first occurrence among the range's.
struct Piece {
  std::size_t from = 0, to = 0;
  std::uint64_t firstLine = 0;
  std::uint64_t firstOccurrence = 0;
};

// The first occurrence of a label, told by its owner to the range that
// holds it: its index among the piece's occurrences sent to that owner, and
// the label's edge ends in the whole file.
struct First {
  std::uint32_t index;
  std::uint32_t ends;
};

// An edge end at the owner of the node it leaves: that node's place in the
// owner's share, and the node at the other end.
struct EdgeEnd {
  std::uint32_t at;
  std::uint32_t other;
};

// Every label occurrence of the range goes to the label's owner, in pieces
// of the range that keep each round bounded. The owner gives each distinct
// label an index and keeps the range and place of its first occurrence:
// ranges are in file order, so that is the least range and, within it, the
// first that range sent. The owner tells each range which of its
// occurrences are first ones; the range numbers them in its own order (a
// distributed sort by first position that needs no sorting), and tells the
// owners the numbers; after a prefix sum over the ranges they are the ids,
// which the owners send back for every occurrence. A range keeps 2 bytes
// an occurrence (its owner) while this goes on, and 4 (its id) at the end;
// an owner 4 bytes per occurrence it received and some 20 per label it
// owns. No table of a range's labels is built.
class LabelNumbering {
public:
  LabelNumbering(Exchange& exchange, const io::EdgeListShape& shape, const std::string& name,
                 std::uint64_t textSize, Storage& storage)
      : exchange(exchange), ranks(exchange.size()), shape(shape), name(name), storage(storage),
        table(std::max<std::uint64_t>(1024, textSize / 8 / static_cast<std::uint64_t>(ranks))),
        sentBy(static_cast<std::size_t>(ranks), 0) {}

  /// Round 1: the range's occurrences to their owners, piece by piece.
  void sendOccurrences(std::string_view range);
  /// Rounds 2 and 3: first occurrences to their ranges, which number them
  /// and keep their labels in `labels`; the numbers back to the owners.
  void numberFirsts(std::string_view range, LabelSlice& labels);
  /// Round 4, once `labelStarts` is known: the id of each occurrence of the
  /// range, with the occurrences that are rows alone left out, so that edge
  /// e joins ids[2e] and ids[2e + 1].
  std::vector<std::uint32_t> idsOfEdges(const std::vector<std::uint64_t>& labelStarts);
  /// The edge ends of each label first seen in this range, by number.
  std::vector<std::uint32_t>& endsOfFirsts() { return firstEnds; }

private:
  struct OccurrenceSink;
  struct FirstSink;
  void takeOccurrences(const RoundBuffer<char>& in, const std::vector<std::size_t>& from);
  void readPiece(std::string_view range, const Piece& piece, io::EdgeListRowSink& sink,
                 std::deque<std::string>& unquoted) const;

  Exchange& exchange;
  int ranks;
  const io::EdgeListShape& shape;
  const std::string& name;
  Storage& storage;

  // The range's side.
  std::vector<std::uint16_t> ownerOf;   // per occurrence, in range order
  std::vector<std::uint64_t> lone;      // the occurrences that are rows alone, ascending
  std::vector<Piece> pieces;            // per round
  std::vector<std::uint32_t> firstEnds; // per label first seen here, by number

  // The owner's side: per label owned, by index.
  OwnerTable table;
  struct OwnedLabel {
    std::uint32_t range;  // the first range that holds it
    std::uint32_t index;  // its first among that range's occurrences sent here
    std::uint32_t ends;   // its edge ends in the whole file
    std::uint32_t number; // its number in that range
  };
  std::vector<OwnedLabel> owned;
  // Per round, the index of each occurrence received, grouped by range, and
  // how many came from each range; per range, how many came in all.
  std::vector<std::vector<std::uint32_t>> received;
  std::vector<std::vector<std::size_t>> receivedFrom;
  std::vector<std::uint32_t> sentBy;
};

// Parses a piece: each occurrence's message into the bucket of its owner.
struct LabelNumbering::OccurrenceSink final : io::EdgeListRowSink {
  LabelNumbering& numbering;
  std::vector<std::vector<char>>& buckets;
  std::uint64_t bytes = 0;

  OccurrenceSink(LabelNumbering& numbering, std::vector<std::vector<char>>& buckets)
      : numbering(numbering), buckets(buckets) {}
  void add(std::string_view label, bool alone) {
    const std::int64_t number = io::LabelTable::canonicalNumber(label);
    const int owner = ownerOfLabel(label, number, numbering.ranks);
    std::vector<char>& bucket = buckets[static_cast<std::size_t>(owner)];
    const std::size_t size = messageSize(label, number, numbering.ranks);
    const std::size_t at = bucket.size();
    bucket.resize(at + size);
    writeMessage(bucket.data() + at, label, number, alone, numbering.ranks);
    bytes += size;
    if (alone)
      numbering.lone.push_back(numbering.ownerOf.size());
    numbering.ownerOf.push_back(static_cast<std::uint16_t>(owner));
  }
  void row(std::string_view first, std::string_view second, std::uint64_t) override {
    add(first, second.empty());
    if (!second.empty())
      add(second, false);
  }
};

void LabelNumbering::readPiece(std::string_view range, const Piece& piece,
                               io::EdgeListRowSink& sink, std::deque<std::string>& unquoted) const {
  io::readEdgeListRows(range, piece.from, piece.to, piece.firstLine, shape, name, unquoted, sink);
}

// The lines of `range`, counted in blocks whose pages go once counted.
std::uint64_t countLines(const Storage& storage, std::string_view range) {
  constexpr std::size_t BLOCK = std::size_t{1} << 20;
  std::uint64_t lines = 0;
  for (std::size_t at = 0; at < range.size(); at += BLOCK) {
    const std::size_t end = std::min(range.size(), at + BLOCK);
    lines += static_cast<std::uint64_t>(std::count(range.data() + at, range.data() + end, '\n'));
    dropPages(storage, range.data() + at, range.data() + end);
  }
  return lines;
}

void LabelNumbering::sendOccurrences(std::string_view range) {
  const std::uint64_t lines = countLines(storage, range);
  std::uint64_t line = exchange.exclusiveSum(lines) + 1;
  ownerOf.reserve(static_cast<std::size_t>(2 * lines + 2));
  std::vector<std::vector<char>> buckets(static_cast<std::size_t>(ranks));
  Sendbox<char> out(ranks);
  RoundBuffer<char> in;
  std::vector<std::size_t> from;
  std::string failure;
  std::uint64_t failedLine = 0;
  const std::uint64_t budget = exchange.roundSendBytes();
  // A round reads steps of its range until its messages reach the bound,
  // so that rounds carry about as much whatever the labels' lengths.
  const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(budget, 256 << 10));
  std::size_t at = 0;
  while (exchange.any(failure.empty() && at < range.size())) {
    Piece piece;
    piece.from = at;
    piece.firstLine = line;
    piece.firstOccurrence = ownerOf.size();
    OccurrenceSink sink(*this, buckets);
    std::deque<std::string> unquoted;
    while (failure.empty() && at < range.size() && sink.bytes < budget) {
      const std::size_t nominal = std::min(range.size(), at + step);
      const void* eol = std::memchr(range.data() + nominal - 1, '\n', range.size() - nominal + 1);
      Piece part;
      part.from = at;
      part.to = eol == nullptr
                    ? range.size()
                    : static_cast<std::size_t>(static_cast<const char*>(eol) - range.data()) + 1;
      part.firstLine = line;
      try {
        readPiece(range, part, sink, unquoted);
      } catch (const io::InputError& error) {
        failure = error.what();
        failedLine = lineOf(name, failure);
      }
      line += static_cast<std::uint64_t>(
          std::count(range.begin() + static_cast<std::ptrdiff_t>(part.from),
                     range.begin() + static_cast<std::ptrdiff_t>(part.to), '\n'));
      dropPages(storage, range.data() + part.from, range.data() + part.to);
      at = part.to;
    }
    piece.to = at;
    pieces.push_back(piece);
    out.clear();
    for (int r = 0; r < ranks; ++r)
      out.count(r, buckets[static_cast<std::size_t>(r)].size());
    out.allocate();
    for (int r = 0; r < ranks; ++r) {
      std::vector<char>& bucket = buckets[static_cast<std::size_t>(r)];
      if (!bucket.empty())
        std::memcpy(out.place(r, bucket.size()), bucket.data(), bucket.size());
      bucket.clear();
    }
    exchange.trade(out, in, from);
    takeOccurrences(in, from);
  }
  exchange.agree(failure.empty() ? nullptr : &failure, failedLine);
}

void LabelNumbering::takeOccurrences(const RoundBuffer<char>& in,
                                     const std::vector<std::size_t>& from) {
  std::vector<std::uint32_t>& indices = received.emplace_back();
  receivedFrom.push_back(std::vector<std::size_t>(static_cast<std::size_t>(ranks), 0));
  std::vector<std::size_t>& counts = receivedFrom.back();
  indices.reserve(in.size() / 4);
  // Occurrences wait in a batch while their table slots and then their
  // labels are fetched, so that the cache misses of a random label order
  // overlap; the batch is taken in order, which keeps first ones first.
  struct Pending {
    std::uint32_t word;
    std::uint64_t quotient;
    std::string_view text;
  };
  constexpr std::size_t BATCH = 32;
  Pending batch[BATCH];
  std::uint32_t found[BATCH];
  const char* at = in.data();
  for (std::size_t source = 0; source < from.size(); ++source) {
    const char* const end = at + from[source];
    while (at < end) {
      std::size_t pending = 0;
      for (; pending < BATCH && at < end; ++pending) {
        Pending& next = batch[pending];
        std::memcpy(&next.word, at, 4);
        at += 4;
        if ((next.word & TEXT) != 0) {
          next.text = std::string_view(at, next.word & WIDE);
          at += next.text.size();
        } else {
          next.quotient = next.word & WIDE;
          if (next.quotient == WIDE) {
            std::memcpy(&next.quotient, at, 8);
            at += 8;
          }
          table.prefetchNumber(next.quotient);
        }
      }
      for (std::size_t i = 0; i < pending; ++i) {
        const auto next = static_cast<std::uint32_t>(owned.size());
        const Pending& occurrence = batch[i];
        std::uint32_t d = (occurrence.word & TEXT) != 0
                              ? table.findOrAddText(occurrence.text, next)
                              : table.findOrAddNumber(occurrence.quotient, next);
        if (d == OwnerTable::NONE) {
          if (next == OwnerTable::NONE)
            throw std::length_error("a rank owns 2^32 labels or more");
          d = next;
          owned.push_back({static_cast<std::uint32_t>(source), UINT32_MAX, 0, 0});
        } else {
          __builtin_prefetch(owned.data() + d);
        }
        found[i] = d;
      }
      for (std::size_t i = 0; i < pending; ++i) {
        OwnedLabel& label = owned[found[i]];
        if (source < label.range || label.index == UINT32_MAX) {
          label.range = static_cast<std::uint32_t>(source);
          label.index = sentBy[source];
        }
        if ((batch[i].word & LONE) == 0)
          ++label.ends;
        if (sentBy[source] == UINT32_MAX)
          throw std::length_error("a range sends one rank 2^32 label occurrences or more");
        ++sentBy[source];
        indices.push_back(found[i]);
      }
      counts[source] += pending;
    }
  }
}

// Reads a piece again: the labels of its first occurrences, in range order,
// and their numbers to the owners.
struct LabelNumbering::FirstSink final : io::EdgeListRowSink {
  LabelNumbering& numbering;
  LabelSlice& labels;
  const RoundBuffer<First>& firsts;
  std::vector<std::size_t> nextFirst, endOfFirsts;
  std::vector<std::uint32_t> seen;
  Sendbox<std::uint32_t>& numbers;
  std::uint64_t occurrence;

  FirstSink(LabelNumbering& numbering, LabelSlice& labels, const RoundBuffer<First>& firsts,
            const std::vector<std::size_t>& from, Sendbox<std::uint32_t>& numbers,
            std::uint64_t occurrence)
      : numbering(numbering), labels(labels), firsts(firsts), nextFirst(from.size()),
        endOfFirsts(from.size()), seen(from.size(), 0), numbers(numbers), occurrence(occurrence) {
    std::size_t total = 0;
    for (std::size_t r = 0; r < from.size(); ++r) {
      nextFirst[r] = total;
      total += from[r];
      endOfFirsts[r] = total;
    }
  }
  void add(std::string_view label) {
    const std::uint16_t owner = numbering.ownerOf[occurrence++];
    const std::uint32_t index = seen[owner]++;
    std::size_t& next = nextFirst[owner];
    if (next == endOfFirsts[owner] || firsts[next].index != index)
      return;
    numbering.firstEnds.push_back(firsts[next].ends);
    ++next;
    numbers.put(owner, static_cast<std::uint32_t>(labels.size()));
    labels.push_back(label);
  }
  void row(std::string_view first, std::string_view second, std::uint64_t) override {
    add(first);
    if (!second.empty())
      add(second);
  }
};

void LabelNumbering::numberFirsts(std::string_view range, LabelSlice& labels) {
  Sendbox<First> flags(ranks);
  RoundBuffer<First> firsts;
  Sendbox<std::uint32_t> numbers(ranks);
  RoundBuffer<std::uint32_t> numbered;
  std::vector<std::size_t> from, numbersFrom;
  std::vector<std::uint32_t> flagged; // indices told, grouped by range
  std::vector<std::uint32_t> indexOf(static_cast<std::size_t>(ranks), 0);
  // The most the range can hold: room never written takes no memory, and
  // growing by copies would hold two blocks at once.
  labels.reserve(range.size(), ownerOf.size());
  firstEnds.reserve(ownerOf.size());
  for (std::size_t round = 0; round < pieces.size(); ++round) {
    // The owner: the first occurrences among those of this round.
    flags.clear();
    flagged.clear();
    const std::vector<std::uint32_t>& indices = received[round];
    std::size_t k = 0;
    for (int r = 0; r < ranks; ++r) {
      const auto source = static_cast<std::size_t>(r);
      const std::size_t count = receivedFrom[round][source];
      for (std::size_t j = 0; j < count; ++j, ++k) {
        if (k + LOOKAHEAD < indices.size())
          __builtin_prefetch(owned.data() + indices[k + LOOKAHEAD]);
        const std::uint32_t d = indices[k];
        if (owned[d].range == source && owned[d].index == indexOf[source] + j)
          flagged.push_back(static_cast<std::uint32_t>(j)), flagged.push_back(d);
      }
      indexOf[source] += static_cast<std::uint32_t>(count);
    }
    for (std::size_t f = 0; f < flagged.size(); f += 2)
      flags.count(static_cast<int>(owned[flagged[f + 1]].range));
    flags.allocate();
    for (std::size_t f = 0; f < flagged.size(); f += 2) {
      const std::uint32_t d = flagged[f + 1];
      flags.put(static_cast<int>(owned[d].range), {flagged[f], owned[d].ends});
    }
    exchange.trade(flags, firsts, from);

    // The range: its first occurrences of this piece, numbered in order.
    numbers.clear();
    for (int r = 0; r < ranks; ++r)
      numbers.count(r, from[static_cast<std::size_t>(r)]);
    numbers.allocate();
    const Piece& piece = pieces[round];
    if (piece.from < piece.to) {
      FirstSink sink(*this, labels, firsts, from, numbers, piece.firstOccurrence);
      std::deque<std::string> unquoted;
      readPiece(range, piece, sink, unquoted);
      dropPages(storage, range.data() + piece.from, range.data() + piece.to);
    }
    exchange.trade(numbers, numbered, numbersFrom);

    // The owner: each label's number in its range, in the order told (by
    // range, then as told to that range).
    std::size_t n = 0;
    for (std::size_t f = 0; f < flagged.size(); f += 2)
      owned[flagged[f + 1]].number = numbered[n++];
  }
}

std::vector<std::uint32_t>
LabelNumbering::idsOfEdges(const std::vector<std::uint64_t>& labelStarts) {
  std::vector<std::uint32_t> ids(ownerOf.size());
  Sendbox<std::uint32_t> out(ranks);
  RoundBuffer<std::uint32_t> in;
  std::vector<std::size_t> from, next(static_cast<std::size_t>(ranks));
  for (std::size_t round = 0; round < pieces.size(); ++round) {
    // The owner: the id of every occurrence of the round, in the order it came.
    out.clear();
    for (int r = 0; r < ranks; ++r)
      out.count(r, receivedFrom[round][static_cast<std::size_t>(r)]);
    out.allocate();
    std::vector<std::uint32_t>& indices = received[round];
    for (std::size_t k = 0; k < indices.size(); ++k) {
      if (k + LOOKAHEAD < indices.size())
        __builtin_prefetch(owned.data() + indices[k + LOOKAHEAD]);
      const std::uint32_t d = indices[k];
      out.items[k] = static_cast<std::uint32_t>(labelStarts[owned[d].range] + owned[d].number);
    }
    std::vector<std::uint32_t>().swap(indices);
    exchange.trade(out, in, from);
    // The range: the ids in occurrence order.
    std::size_t total = 0;
    for (std::size_t r = 0; r < from.size(); ++r) {
      next[r] = total;
      total += from[r];
    }
    const std::uint64_t end =
        round + 1 < pieces.size() ? pieces[round + 1].firstOccurrence : ownerOf.size();
    for (std::uint64_t i = pieces[round].firstOccurrence; i < end; ++i)
      ids[i] = in[next[ownerOf[i]]++];
  }
  std::vector<std::uint16_t>().swap(ownerOf);
  // The rows alone are nodes, not edge ends.
  std::size_t kept = 0, nextLone = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (nextLone < lone.size() && lone[nextLone] == i) {
      ++nextLone;
      continue;
    }
    ids[kept++] = ids[i];
  }
  ids.resize(kept);
  if (kept < ids.capacity() / 8 * 7)
    ids.shrink_to_fit();
  std::vector<std::uint64_t>().swap(lone);
  return ids;
}

// Shares of the ids of about the same work: a node weighs its edge ends
// plus 2. This rank holds the ends of the ids from `first` on, by id. The
// nodes first seen early in a file have far more ends than those first seen
// late (a node is first seen at its first end), so even shares of the ids
// would give the first ranks most of the edges.
std::vector<std::uint64_t> balancedStarts(Exchange& exchange, std::uint64_t first,
                                          const std::vector<std::uint32_t>& endsOf,
                                          std::uint64_t nodes) {
  std::uint64_t mine = 0;
  for (const std::uint32_t ends : endsOf)
    mine += std::uint64_t{ends} + 2;
  const std::uint64_t before = exchange.exclusiveSum(mine);
  const std::uint64_t total = exchange.sum(mine);
  const auto ranks = static_cast<std::uint64_t>(exchange.size());
  // Share r starts at the first node whose weight before it reaches r/P of
  // the total; each boundary falls in the ids of one rank.
  std::vector<std::uint64_t> found(ranks + 1, UINT64_MAX);
  std::uint64_t reached = before;
  std::uint64_t r = 1;
  auto target = [&](std::uint64_t k) { return total / ranks * k + total % ranks * k / ranks; };
  while (r < ranks && target(r) <= reached)
    ++r;
  for (std::uint64_t i = 0; i < endsOf.size() && r < ranks; ++i) {
    reached += std::uint64_t{endsOf[i]} + 2;
    while (r < ranks && target(r) <= reached) {
      found[r] = first + i + 1;
      ++r;
    }
  }
  std::vector<std::uint64_t> starts(ranks + 1);
  MPI_Allreduce(found.data(), starts.data(), static_cast<int>(ranks + 1), MPI_UINT64_T, MPI_MIN,
                exchange.communicator());
  starts[0] = 0;
  starts[ranks] = nodes;
  for (std::uint64_t k = 1; k < ranks; ++k)
    starts[k] = std::max(starts[k - 1], std::min(starts[k], nodes));
  return starts;
}

// The edge ends of each owned node, from the ranks that number them (the
// holders, whose ids go up with their rank, so that they come in id order),
// as the offsets of `graph`. One round of 4 bytes a node.
void ownedOffsets(Exchange& exchange, const std::vector<std::uint32_t>& endsOf,
                  DistributedGraph& graph) {
  Sendbox<std::uint32_t> out(exchange.size());
  const std::uint64_t first = graph.labelStarts[graph.rank];
  int owner = endsOf.empty() ? 0 : graph.ownerOf(first);
  for (std::uint64_t i = 0; i < endsOf.size(); ++i) {
    while (first + i >= graph.starts[static_cast<std::size_t>(owner) + 1])
      ++owner;
    out.count(owner);
  }
  out.allocate();
  owner = endsOf.empty() ? 0 : graph.ownerOf(first);
  for (std::uint64_t i = 0; i < endsOf.size(); ++i) {
    while (first + i >= graph.starts[static_cast<std::size_t>(owner) + 1])
      ++owner;
    out.put(owner, endsOf[i]);
  }
  RoundBuffer<std::uint32_t> in;
  std::vector<std::size_t> from;
  exchange.trade(out, in, from);
  const std::uint64_t count = graph.count();
  graph.offsets.assign(count + 1, 0);
  for (std::uint64_t i = 0; i < count; ++i)
    graph.offsets[i + 1] = graph.offsets[i] + in[i];
}

// The owner of an id in a few steps, not a search of the shares: the owner
// of the first id of each block of 2^shift ids, and a step on where shares
// start inside the block (P - 1 blocks at most).
class OwnerIndex {
public:
  explicit OwnerIndex(const std::vector<std::uint64_t>& starts) : starts(starts) {
    const std::uint64_t nodes = starts.back();
    while ((nodes >> shift) > (std::uint64_t{1} << 16))
      ++shift;
    owners.resize(static_cast<std::size_t>(nodes >> shift) + 1);
    const std::size_t last = starts.size() - 2;
    std::size_t owner = 0;
    for (std::size_t block = 0; block < owners.size(); ++block) {
      const std::uint64_t first = std::uint64_t{block} << shift;
      while (owner < last && starts[owner + 1] <= first)
        ++owner;
      owners[block] = static_cast<std::uint32_t>(owner);
    }
  }
  int operator()(std::uint64_t id) const {
    std::size_t owner = owners[static_cast<std::size_t>(id >> shift)];
    while (id >= starts[owner + 1])
      ++owner;
    return static_cast<int>(owner);
  }

private:
  const std::vector<std::uint64_t>& starts;
  unsigned shift = 0;
  std::vector<std::uint32_t> owners;
};

// Every edge end to the owner of the node it leaves, straight to its place
// in the adjacency of `graph`. In rounds of bounded size.
void collectNeighbours(Exchange& exchange, const std::vector<std::uint32_t>& ids,
                       DistributedGraph& graph) {
  const std::uint64_t count = graph.count();
  graph.neighbours.resize(graph.offsets[count]);
  std::vector<std::uint64_t> next(graph.offsets.begin(), graph.offsets.end() - 1);
  Sendbox<EdgeEnd> out(exchange.size());
  RoundBuffer<EdgeEnd> in;
  std::vector<std::size_t> from;
  const OwnerIndex ownerOf(graph.starts);
  std::vector<std::uint16_t> owners;
  exchange.inRounds(ids.size() / 2, 2 * sizeof(EdgeEnd), [&](std::size_t first, std::size_t end) {
    out.clear();
    owners.resize(2 * (end - first));
    for (std::size_t k = 2 * first; k < 2 * end; ++k) {
      const int owner = ownerOf(ids[k]);
      owners[k - 2 * first] = static_cast<std::uint16_t>(owner);
      out.count(owner);
    }
    out.allocate();
    for (std::size_t k = 2 * first; k < 2 * end; ++k) {
      const int owner = owners[k - 2 * first];
      out.put(owner,
              {static_cast<std::uint32_t>(ids[k] - graph.starts[static_cast<std::size_t>(owner)]),
               ids[k ^ 1]});
    }
    exchange.trade(out, in, from);
    for (std::size_t k = 0; k < in.size(); ++k)
      graph.neighbours[next[in[k].at]++] = in[k].other;
  });
}

// The labels to even shares of the ids, `holders`. The ranges that see a
// file's start first see most of its nodes (at 15 ranks on mixed 10^7,
// rank 0 a fifth of them), and the shares of the computation, balanced by
// edge ends, give the last ranks most of the nodes (at 4 ranks, rank 3 two
// fifths): even shares balance the writing and the labels' memory, for a
// round of 4 bytes a node that brings the values. Bounded rounds of 4 bytes
// plus the text a label; each holder learns first how much text each rank
// sends it, so that every piece goes straight to its place.
void shareLabels(Exchange& exchange, DistributedGraph& graph,
                 const std::vector<std::uint64_t>& holders) {
  const auto ranks = static_cast<std::size_t>(exchange.size());
  const std::uint64_t first = graph.labelStarts[graph.rank];
  const OwnerIndex ownerOf(holders);
  std::vector<std::uint64_t> textTo(ranks, 0), textFrom(ranks, 0);
  for (std::size_t i = 0; i < graph.labels.size(); ++i)
    textTo[static_cast<std::size_t>(ownerOf(first + i))] += graph.labels[i].size();
  MPI_Alltoall(textTo.data(), 1, MPI_UINT64_T, textFrom.data(), 1, MPI_UINT64_T,
               exchange.communicator());
  // Where the labels of each rank go: their first index and their text.
  std::vector<std::uint64_t> textAt(ranks), labelAt(ranks);
  std::uint64_t total = 0;
  for (std::size_t r = 0; r < ranks; ++r) {
    textAt[r] = total;
    total += textFrom[r];
    labelAt[r] = std::max(graph.labelStarts[r], holders[graph.rank]) - holders[graph.rank];
  }
  if (total > UINT32_MAX)
    throw std::length_error("the labels of a rank hold 4 GiB of text or more");
  std::vector<char> text(static_cast<std::size_t>(total));
  std::vector<std::uint32_t> ends(
      static_cast<std::size_t>(holders[graph.rank + 1] - holders[graph.rank]));
  const LabelSlice& held = graph.labels;
  Sendbox<char> out(exchange.size());
  RoundBuffer<char> in;
  std::vector<std::size_t> from;
  const std::size_t perLabel = 4 + held.bytes().size() / std::max<std::size_t>(held.size(), 1);
  exchange.inRounds(held.size(), perLabel, [&](std::size_t begin, std::size_t end) {
    out.clear();
    for (std::size_t i = begin; i < end; ++i)
      out.count(ownerOf(first + i), 4 + held[i].size());
    out.allocate();
    for (std::size_t i = begin; i < end; ++i) {
      const std::string_view label = held[i];
      const auto length = static_cast<std::uint32_t>(label.size());
      char* at = out.place(ownerOf(first + i), 4 + label.size());
      std::memcpy(at, &length, 4);
      std::memcpy(at + 4, label.data(), label.size());
    }
    exchange.trade(out, in, from);
    const char* at = in.data();
    for (std::size_t r = 0; r < ranks; ++r)
      for (const char* const stop = at + from[r]; at < stop;) {
        std::uint32_t length = 0;
        std::memcpy(&length, at, 4);
        std::memcpy(text.data() + textAt[r], at + 4, length);
        at += 4 + length;
        textAt[r] += length;
        ends[static_cast<std::size_t>(labelAt[r]++)] = length;
      }
  });
  std::uint32_t reached = 0;
  for (std::uint32_t& end : ends)
    end = reached += end;
  graph.labels = LabelSlice(std::move(text), std::move(ends));
  graph.labelStarts = holders;
}

} // namespace

void LabelSlice::push_back(std::string_view label) {
  if (text.size() + label.size() > UINT32_MAX)
    throw std::length_error("the labels of a rank hold 4 GiB of text or more");
  text.insert(text.end(), label.begin(), label.end());
  ends.push_back(static_cast<std::uint32_t>(text.size()));
}

int DistributedGraph::ownerOf(std::uint64_t id) const {
  return static_cast<int>(std::upper_bound(starts.begin() + 1, starts.end() - 1, id) -
                          (starts.begin() + 1));
}

std::vector<std::uint64_t> toLabelOrder(Exchange& exchange, const DistributedGraph& graph,
                                        const std::vector<std::uint64_t>& values) {
  if (graph.labelStarts == graph.starts)
    return values;
  // Owned ids are consecutive and so are their holders; a value is at most
  // the node count, which 32 bits hold.
  const OwnerIndex holderOf(graph.labelStarts);
  Sendbox<std::uint32_t> out(exchange.size());
  for (std::uint64_t i = 0; i < values.size(); ++i)
    out.count(holderOf(graph.first() + i));
  out.allocate();
  for (std::uint64_t i = 0; i < values.size(); ++i)
    out.put(holderOf(graph.first() + i), static_cast<std::uint32_t>(values[i]));
  RoundBuffer<std::uint32_t> in;
  std::vector<std::size_t> from;
  exchange.trade(out, in, from);
  return std::vector<std::uint64_t>(in.data(), in.data() + in.size());
}

DistributedGraph readDistributedEdgeList(Exchange& exchange, const std::string& path,
                                         const io::ReadOptions& options) {
  // A range keeps the owner of each of its occurrences in 16 bits.
  if (exchange.size() > 65536)
    throw JobFailure{"yelmora-mpi runs on at most 65536 ranks, not " +
                     std::to_string(exchange.size())};
  const std::string name = path == "-" ? "<stdin>" : path;
  Storage storage;
  const bool oneReader = openInput(exchange, path, storage);
  // The text after the byte-order mark, where it is known: on every rank, or
  // on rank 0 alone for an input it reads for all.
  std::string_view text;
  if (storage.input) {
    text = storage.input->bytes();
    if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
      text.remove_prefix(BYTE_ORDER_MARK.size());
  }
  std::uint64_t textSize = 0;
  const io::EdgeListShape shape = shapeOfRows(exchange, text, name, options, textSize);
  if (!oneReader)
    compareCopies(exchange, text, name, textSize);
  RangePlace place{0, 0};
  const std::string_view range = shareRange(exchange, text, oneReader, storage, place);
  io::EdgeListShape rangeShape = shape;
  rangeShape.rowsOffset = shape.rowsOffset > place.from ? shape.rowsOffset - place.from : 0;

  DistributedGraph graph;
  graph.rank = static_cast<std::size_t>(exchange.rank());
  std::vector<std::uint32_t> ids;
  {
    LabelNumbering numbering(exchange, rangeShape, name, textSize, storage);
    numbering.sendOccurrences(range);
    exchange.memory().end("parse");
    numbering.numberFirsts(range, graph.labels);
    // The labels are copied out: the text goes.
    storage = Storage();
    const std::uint64_t firstId = exchange.exclusiveSum(graph.labels.size());
    graph.labelStarts = exchange.gather(firstId);
    const std::uint64_t nodes = exchange.sum(graph.labels.size());
    graph.labelStarts.push_back(nodes);
    if (nodes >= UINT32_MAX)
      throw JobFailure{name + ": " + std::to_string(nodes) +
                       " nodes, more than a graph holds (4294967294)"};
    exchange.memory().end("labels");
    ids = numbering.idsOfEdges(graph.labelStarts);
    exchange.memory().end("ids");
    std::vector<std::uint32_t>& endsOf = numbering.endsOfFirsts();
    graph.starts = balancedStarts(exchange, firstId, endsOf, nodes);
    ownedOffsets(exchange, endsOf, graph);
  }
  collectNeighbours(exchange, ids, graph);
  std::vector<std::uint32_t>().swap(ids);
  std::vector<std::uint64_t> holders(graph.starts.size());
  const std::uint64_t nodes = graph.nodes();
  const auto ranks = static_cast<std::uint64_t>(exchange.size());
  for (std::uint64_t r = 0; r < holders.size(); ++r)
    holders[r] = nodes / ranks * r + nodes % ranks * r / ranks;
  shareLabels(exchange, graph, holders);
  exchange.memory().end("edges");
  return graph;
}

} // namespace ymr::mpi
