// Reading in ranges, then three rounds that give every label its global id:
// labels to their hash owner, first positions to the rank holding them, ids
// back the same way.
#include "DistributedEdgeList.h"

#include <yelmora/io/EdgeListLines.h>
#include <yelmora/io/InputBuffer.h>
#include <yelmora/io/MessageText.h>
#include <yelmora/io/detail/LabelTable.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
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

// The labels of a range in first-appearance order, and its edges between them.
// Rows wait in a batch while their labels' table slots are prefetched, so that
// the cache misses of a random label order overlap; the batch is interned in
// row order, which keeps first appearance.
struct RangeSink final : io::EdgeListRowSink {
  io::LabelTable table;
  std::vector<std::uint32_t> firstOccurrence; // per label: its first occurrence in the range
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
  std::uint64_t occurrences = 0;

  struct Pending {
    std::string_view first, second;
    std::int64_t firstNumber, secondNumber;
  };
  static constexpr std::size_t BATCH = 64;
  Pending batch[BATCH];
  std::size_t pending = 0;

  std::uint32_t intern(std::string_view label, std::int64_t number) {
    bool isNew = false;
    const std::uint32_t index = table.intern(label, number, isNew);
    if (isNew) {
      if (occurrences > UINT32_MAX)
        throw std::length_error("a rank's range holds 2^32 label occurrences or more");
      firstOccurrence.push_back(static_cast<std::uint32_t>(occurrences));
    }
    ++occurrences;
    return index;
  }
  void row(std::string_view first, std::string_view second, std::uint64_t) override {
    Pending& record = batch[pending];
    record.first = first;
    record.second = second;
    record.firstNumber = io::LabelTable::canonicalNumber(first);
    table.prefetch(record.firstNumber);
    record.secondNumber = -1;
    if (!second.empty()) {
      record.secondNumber = io::LabelTable::canonicalNumber(second);
      table.prefetch(record.secondNumber);
    }
    if (++pending == BATCH)
      flush();
  }
  void flush() {
    for (std::size_t i = 0; i < pending; ++i) {
      const Pending& record = batch[i];
      const std::uint32_t u = intern(record.first, record.firstNumber);
      if (!record.second.empty())
        edges.emplace_back(u, intern(record.second, record.secondNumber));
    }
    pending = 0;
  }
};

// A number's owner is its value mod P, so that each owner's numbers are
// dense in value / P and its table's array covers 1/P of the values; other
// labels go by their hash.
int hashOwner(std::string_view label, int ranks) {
  const std::int64_t number = io::LabelTable::canonicalNumber(label);
  if (number >= 0)
    return static_cast<int>(static_cast<std::uint64_t>(number) % static_cast<std::uint64_t>(ranks));
  return static_cast<int>(std::hash<std::string_view>{}(label) % static_cast<std::size_t>(ranks));
}

// What keeps the labels alive: the mapped file, or this rank's range of an
// input that one rank read, and the unquoted copies.
struct Storage {
  std::unique_ptr<io::InputBuffer> input;
  std::vector<char> range;
  std::deque<std::string> unquoted;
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

// The rows of the range alone into `sink`, the shape's offset moved to match.
void readRangeRows(Exchange& exchange, std::string_view range, const RangePlace& place,
                   const io::EdgeListShape& shape, const std::string& name, std::uint64_t textSize,
                   Storage& storage, RangeSink& sink) {
  io::EdgeListShape rangeShape = shape;
  rangeShape.rowsOffset = shape.rowsOffset > place.from ? shape.rowsOffset - place.from : 0;
  const auto lines = static_cast<std::uint64_t>(std::count(range.begin(), range.end(), '\n'));
  const std::uint64_t firstLine = exchange.exclusiveSum(lines) + 1;
  std::string failure;
  std::uint64_t failedLine = 0;
  try {
    // Numbered labels of a range spread over the whole file's values: sized
    // by its range, the array would send most of them to the slower hash.
    sink.table.setInputSize(textSize);
    // Room for the most the lines can hold: untouched room takes no memory,
    // and growing by copies would hold two arrays at once.
    sink.table.reserve(static_cast<std::size_t>(2 * lines + 2));
    sink.firstOccurrence.reserve(static_cast<std::size_t>(2 * lines + 2));
    sink.edges.reserve(static_cast<std::size_t>(lines + 1));
    io::readEdgeListRows(range, 0, range.size(), firstLine, rangeShape, name, storage.unquoted,
                         sink);
    sink.flush();
  } catch (const io::InputError& error) {
    failure = error.what();
    failedLine = lineOf(name, failure);
  }
  exchange.agree(failure.empty() ? nullptr : &failure, failedLine);
}

// The distinct labels of every range, at their hash owners.
struct OwnedLabels {
  /// Per label of this range: the rank owning it.
  std::vector<int> ownerOfLocal;
  /// Per rank: how many of its labels this rank owns; per label received:
  /// its index among this rank's distinct labels, and per distinct label
  /// its least position.
  std::vector<std::size_t> recordsFrom;
  std::vector<std::uint32_t> distinctOf;
  std::vector<std::uint64_t> leastPosition;
  /// Per distinct label: its index in the range that holds its least position.
  std::vector<std::uint32_t> leastLocal;
};

// A label on its way to its owner, in a stream of bytes: its first
// position (8 bytes), its index in the sender's range (4), its length (4)
// and its text.
constexpr std::size_t LABEL_HEAD = 16;

// Round 1: each distinct label of the range, with its first position, to its
// hash owner, which keeps each label's least position. In rounds of bounded
// size; the owner keeps a copy of the text of the labels other than numbers
// (numbers it tells apart by value).
OwnedLabels sendToOwners(Exchange& exchange, RangeSink& sink, std::uint64_t occurrenceBase,
                         std::uint64_t textSize) {
  const int ranks = exchange.size();
  const std::vector<std::string_view>& localLabels = sink.table.views();
  const std::size_t localCount = localLabels.size();
  OwnedLabels result;
  std::vector<int>& ownerOfLocal = result.ownerOfLocal;
  ownerOfLocal.resize(localCount);
  std::uint64_t textBytes = 0;
  for (std::size_t i = 0; i < localCount; ++i) {
    ownerOfLocal[i] = hashOwner(localLabels[i], ranks);
    textBytes += localLabels[i].size();
  }
  const std::size_t perLabel =
      LABEL_HEAD + static_cast<std::size_t>(textBytes / std::max<std::size_t>(localCount, 1)) + 1;

  io::LabelTable owned;
  owned.setInputSize(textSize / static_cast<std::uint64_t>(ranks));
  std::deque<std::string> texts;
  std::vector<std::vector<std::uint32_t>> distinctFrom(static_cast<std::size_t>(ranks));
  std::vector<std::uint64_t>& leastPosition = result.leastPosition;
  exchange.tradeInRounds<char>(
      localCount, perLabel,
      [&](std::size_t from, std::size_t to, Outbox<char>& out) {
        for (std::size_t i = from; i < to; ++i)
          out.counts[static_cast<std::size_t>(ownerOfLocal[i])] +=
              LABEL_HEAD + localLabels[i].size();
        out.allocate();
        for (std::size_t i = from; i < to; ++i) {
          char* at = out.items.data() + out.next[static_cast<std::size_t>(ownerOfLocal[i])];
          const std::uint64_t position = occurrenceBase + sink.firstOccurrence[i];
          const auto length = static_cast<std::uint32_t>(localLabels[i].size());
          const auto local = static_cast<std::uint32_t>(i);
          std::memcpy(at, &position, 8);
          std::memcpy(at + 8, &local, 4);
          std::memcpy(at + 12, &length, 4);
          std::memcpy(at + LABEL_HEAD, localLabels[i].data(), length);
          out.next[static_cast<std::size_t>(ownerOfLocal[i])] += LABEL_HEAD + length;
        }
      },
      [&](const std::vector<char>& in, const std::vector<std::size_t>& fromCounts) {
        const char* at = in.data();
        for (std::size_t source = 0; source < fromCounts.size(); ++source) {
          const char* const end = at + fromCounts[source];
          while (at < end) {
            std::uint64_t position = 0;
            std::uint32_t local = 0, length = 0;
            std::memcpy(&position, at, 8);
            std::memcpy(&local, at + 8, 4);
            std::memcpy(&length, at + 12, 4);
            const std::string_view label(at + LABEL_HEAD, length);
            at += LABEL_HEAD + length;
            const std::int64_t number = io::LabelTable::canonicalNumber(label);
            bool isNew = false;
            std::uint32_t d = 0;
            if (number >= 0) {
              d = owned.intern(std::string_view(), number / ranks, isNew);
            } else {
              d = owned.find(label);
              if (d == io::LabelTable::NONE)
                d = owned.intern(texts.emplace_back(label), -1, isNew);
            }
            if (isNew) {
              leastPosition.push_back(position);
              result.leastLocal.push_back(local);
            } else if (position < leastPosition[d]) {
              leastPosition[d] = position;
              result.leastLocal[d] = local;
            }
            distinctFrom[source].push_back(d);
          }
        }
      });
  // By source, in the order each sent its labels: the order of the replies.
  std::size_t received = 0;
  for (const auto& labels : distinctFrom)
    received += labels.size();
  result.distinctOf.reserve(received);
  for (auto& labels : distinctFrom) {
    result.recordsFrom.push_back(labels.size());
    result.distinctOf.insert(result.distinctOf.end(), labels.begin(), labels.end());
    std::vector<std::uint32_t>().swap(labels);
  }
  return result;
}

// Rounds 2 and 3: the least positions to the ranks whose ranges hold them,
// which number the labels first seen there, in range order, and the ids back
// to the owners and on to every rank that sent the label. Fills the labels
// and the shares of `graph`; returns the global id of each label of the
// range.
std::vector<std::uint64_t> numberLabels(Exchange& exchange, RangeSink& sink, OwnedLabels& owned,
                                        const std::vector<std::uint64_t>& occurrenceStarts,
                                        DistributedGraph& graph) {
  const int ranks = exchange.size();
  std::vector<std::string_view>& localLabels = sink.table.views();
  const std::size_t localCount = localLabels.size();
  std::vector<std::uint64_t>& leastPosition = owned.leastPosition;
  const std::vector<std::size_t>& recordsFrom = owned.recordsFrom;
  const std::vector<std::uint32_t>& distinctOf = owned.distinctOf;
  auto holderOf = [&](std::uint64_t position) {
    return static_cast<int>(
               std::upper_bound(occurrenceStarts.begin() + 1, occurrenceStarts.end(), position) -
               occurrenceStarts.begin()) -
           1;
  };
  // Each label's index in the range that holds its least position, to that
  // range's rank: no search for the position there.
  Outbox<std::uint32_t> positions(ranks);
  for (const std::uint64_t position : leastPosition)
    positions.count(holderOf(position));
  positions.allocate();
  std::vector<std::uint32_t> sentDistinct(leastPosition.size());
  for (std::size_t d = 0; d < leastPosition.size(); ++d) {
    const int holder = holderOf(leastPosition[d]);
    sentDistinct[positions.next[static_cast<std::size_t>(holder)]] = static_cast<std::uint32_t>(d);
    positions.put(holder, owned.leastLocal[d]);
  }
  const std::size_t distinctCount = leastPosition.size();
  std::vector<std::uint64_t>().swap(leastPosition);
  std::vector<std::uint32_t>().swap(owned.leastLocal);
  std::vector<std::size_t> positionsFrom;
  std::vector<std::uint32_t> localOfFirst = exchange.trade(positions, &positionsFrom);
  positions = Outbox<std::uint32_t>(ranks);

  // The holder numbers the labels first seen in its range, in range order.
  std::vector<std::uint8_t> isFirst(localCount, 0);
  for (const std::uint32_t at : localOfFirst)
    isFirst[at] = 1;
  std::vector<std::uint32_t> idOfLocal(localCount, 0);
  for (std::size_t i = 0; i < localCount; ++i)
    if (isFirst[i] != 0) {
      idOfLocal[i] = static_cast<std::uint32_t>(graph.labels.size());
      graph.labels.push_back(localLabels[i]);
    }
  // The range's table has done its work: it goes before the ids come back.
  sink.table = io::LabelTable();
  std::vector<std::uint32_t>().swap(sink.firstOccurrence);
  const std::uint64_t firstId = exchange.exclusiveSum(graph.labels.size());
  graph.labelStarts = exchange.gather(firstId);
  const std::uint64_t nodes = exchange.sum(graph.labels.size());
  graph.labelStarts.push_back(nodes);
  // The nodes first seen early in the file are many more than those first
  // seen late: the computation takes other shares (even ones, first).
  graph.starts.resize(static_cast<std::size_t>(ranks) + 1);
  for (std::size_t r = 0; r < graph.starts.size(); ++r)
    graph.starts[r] = static_cast<std::uint64_t>(nodes / static_cast<std::uint64_t>(ranks) * r +
                                                 nodes % static_cast<std::uint64_t>(ranks) * r /
                                                     static_cast<std::uint64_t>(ranks));

  // Round 3: the ids back to the owners, then to every rank that sent the label.
  Outbox<std::uint64_t> ids(ranks);
  ids.counts = positionsFrom;
  ids.allocate();
  {
    std::size_t k = 0;
    for (std::size_t source = 0; source < positionsFrom.size(); ++source)
      for (std::size_t j = 0; j < positionsFrom[source]; ++j, ++k)
        ids.put(static_cast<int>(source), firstId + idOfLocal[localOfFirst[k]]);
  }
  std::vector<std::uint8_t>().swap(isFirst);
  std::vector<std::uint32_t>().swap(localOfFirst);
  std::vector<std::uint32_t>().swap(idOfLocal);
  std::vector<std::uint64_t> idOfDistinct(distinctCount);
  {
    const std::vector<std::uint64_t> idsOfSent = exchange.trade(ids, nullptr);
    ids = Outbox<std::uint64_t>(ranks);
    for (std::size_t k = 0; k < idsOfSent.size(); ++k)
      idOfDistinct[sentDistinct[k]] = idsOfSent[k];
  }
  std::vector<std::uint32_t>().swap(sentDistinct);
  // The ids to every rank that sent the label, in bounded rounds. Labels
  // went out grouped by owner, in range order within a group: each owner's
  // ids come back in that order.
  std::vector<std::uint32_t> byOwner(localCount);
  std::vector<std::size_t> nextOfOwner(static_cast<std::size_t>(ranks) + 1, 0);
  for (std::size_t i = 0; i < localCount; ++i)
    ++nextOfOwner[static_cast<std::size_t>(owned.ownerOfLocal[i]) + 1];
  for (std::size_t r = 0; r < static_cast<std::size_t>(ranks); ++r)
    nextOfOwner[r + 1] += nextOfOwner[r];
  for (std::size_t i = 0; i < localCount; ++i)
    byOwner[nextOfOwner[static_cast<std::size_t>(owned.ownerOfLocal[i])]++] =
        static_cast<std::uint32_t>(i);
  std::vector<int>().swap(owned.ownerOfLocal);
  std::rotate(nextOfOwner.begin(), nextOfOwner.end() - 1, nextOfOwner.end());
  nextOfOwner[0] = 0;
  std::vector<std::size_t> sourceStart(recordsFrom.size() + 1, 0);
  for (std::size_t r = 0; r < recordsFrom.size(); ++r)
    sourceStart[r + 1] = sourceStart[r] + recordsFrom[r];
  std::vector<std::uint64_t> globalOfLocal(localCount);
  exchange.tradeInRounds<std::uint64_t>(
      distinctOf.size(), 1,
      [&](std::size_t from, std::size_t to, Outbox<std::uint64_t>& out) {
        std::size_t source = static_cast<std::size_t>(
            std::upper_bound(sourceStart.begin(), sourceStart.end(), from) - sourceStart.begin() -
            1);
        for (std::size_t k = from; k < to; ++k) {
          while (k >= sourceStart[source + 1])
            ++source;
          out.count(static_cast<int>(source));
        }
        out.allocate();
        source = static_cast<std::size_t>(
            std::upper_bound(sourceStart.begin(), sourceStart.end(), from) - sourceStart.begin() -
            1);
        for (std::size_t k = from; k < to; ++k) {
          while (k >= sourceStart[source + 1])
            ++source;
          out.put(static_cast<int>(source), idOfDistinct[distinctOf[k]]);
        }
      },
      [&](const std::vector<std::uint64_t>& in, const std::vector<std::size_t>& fromCounts) {
        std::size_t k = 0;
        for (std::size_t owner = 0; owner < fromCounts.size(); ++owner)
          for (std::size_t j = 0; j < fromCounts[owner]; ++j, ++k)
            globalOfLocal[byOwner[nextOfOwner[owner]++]] = in[k];
      });
  return globalOfLocal;
}

// An edge end at the owner of the node it leaves: that node's place in the
// owner's share, and the node at the other end. 12 bytes, not 16.
struct EdgeEnd {
  std::uint32_t at;
  std::uint32_t low, high;
};

// The number of edge ends of each owned node, at offsets[i + 1] (offsets
// sized count + 1, zero). Bounded rounds of 4 bytes an end.
void countEnds(Exchange& exchange, const RangeSink& sink,
               const std::vector<std::uint64_t>& globalOfLocal, DistributedGraph& graph) {
  const auto& edges = sink.edges;
  graph.offsets.assign(graph.count() + 1, 0);
  exchange.tradeInRounds<std::uint32_t>(
      edges.size(), 2,
      [&](std::size_t from, std::size_t to, Outbox<std::uint32_t>& out) {
        for (std::size_t i = from; i < to; ++i) {
          out.count(graph.ownerOf(globalOfLocal[edges[i].first]));
          out.count(graph.ownerOf(globalOfLocal[edges[i].second]));
        }
        out.allocate();
        for (std::size_t i = from; i < to; ++i)
          for (const std::uint64_t u :
               {globalOfLocal[edges[i].first], globalOfLocal[edges[i].second]}) {
            const int owner = graph.ownerOf(u);
            out.put(owner,
                    static_cast<std::uint32_t>(u - graph.starts[static_cast<std::size_t>(owner)]));
          }
      },
      [&](const std::vector<std::uint32_t>& in, const std::vector<std::size_t>&) {
        for (const std::uint32_t at : in)
          ++graph.offsets[at + 1];
      });
}

// Shares of the ids of about the same work: a node weighs its edge ends
// plus 2, from the ends counted in `graph.offsets` under the even shares.
// The nodes first seen early in a file have far more ends than those first
// seen late (a node is first seen at its first end), so even shares of the
// ids give the first ranks most of the edges.
std::vector<std::uint64_t> balancedStarts(Exchange& exchange, const DistributedGraph& graph) {
  const std::uint64_t count = graph.count();
  std::uint64_t mine = 0;
  for (std::uint64_t i = 0; i < count; ++i)
    mine += graph.offsets[i + 1] + 2;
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
  for (std::uint64_t i = 0; i < count && r < ranks; ++i) {
    reached += graph.offsets[i + 1] + 2;
    while (r < ranks && target(r) <= reached) {
      found[r] = graph.first() + i + 1;
      ++r;
    }
  }
  std::vector<std::uint64_t> starts(ranks + 1);
  MPI_Allreduce(found.data(), starts.data(), static_cast<int>(ranks + 1), MPI_UINT64_T, MPI_MIN,
                exchange.communicator());
  starts[0] = 0;
  starts[ranks] = graph.nodes();
  for (std::uint64_t k = 1; k < ranks; ++k)
    starts[k] = std::max(starts[k - 1], std::min(starts[k], graph.nodes()));
  return starts;
}

// Round 4: every edge end to the owner of the node it leaves, which keeps
// them as the adjacency of `graph`. In rounds of bounded size, three times:
// the ends are counted under even shares, which then become shares of about
// the same weight; the new owners count their nodes' ends, so that the ends
// go straight to their places.
void collectNeighbours(Exchange& exchange, RangeSink& sink,
                       const std::vector<std::uint64_t>& globalOfLocal, DistributedGraph& graph) {
  const auto& edges = sink.edges;
  countEnds(exchange, sink, globalOfLocal, graph);
  graph.starts = balancedStarts(exchange, graph);
  countEnds(exchange, sink, globalOfLocal, graph);
  const std::uint64_t count = graph.count();
  for (std::uint64_t i = 0; i < count; ++i)
    graph.offsets[i + 1] += graph.offsets[i];
  graph.neighbours.resize(graph.offsets[count]);
  std::vector<std::uint64_t> next(graph.offsets.begin(), graph.offsets.end() - 1);
  exchange.tradeInRounds<EdgeEnd>(
      edges.size(), 2,
      [&](std::size_t from, std::size_t to, Outbox<EdgeEnd>& out) {
        for (std::size_t i = from; i < to; ++i) {
          out.count(graph.ownerOf(globalOfLocal[edges[i].first]));
          out.count(graph.ownerOf(globalOfLocal[edges[i].second]));
        }
        out.allocate();
        for (std::size_t i = from; i < to; ++i) {
          const std::uint64_t u = globalOfLocal[edges[i].first], v = globalOfLocal[edges[i].second];
          for (const auto& [a, b] : {std::pair(u, v), std::pair(v, u)}) {
            const int owner = graph.ownerOf(a);
            out.put(owner,
                    {static_cast<std::uint32_t>(a - graph.starts[static_cast<std::size_t>(owner)]),
                     static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(b >> 32)});
          }
        }
      },
      [&](const std::vector<EdgeEnd>& in, const std::vector<std::size_t>&) {
        for (const EdgeEnd& end : in)
          graph.neighbours[next[end.at]++] = std::uint64_t{end.high} << 32 | end.low;
      });
  std::vector<std::pair<std::uint32_t, std::uint32_t>>().swap(sink.edges);
}

} // namespace

int DistributedGraph::ownerOf(std::uint64_t id) const {
  return static_cast<int>(std::upper_bound(starts.begin() + 1, starts.end() - 1, id) -
                          (starts.begin() + 1));
}

std::vector<std::uint64_t> toLabelOrder(Exchange& exchange, const DistributedGraph& graph,
                                        const std::vector<std::uint64_t>& values) {
  auto holderOf = [&](std::uint64_t id) {
    return static_cast<int>(
               std::upper_bound(graph.labelStarts.begin(), graph.labelStarts.end() - 1, id) -
               graph.labelStarts.begin()) -
           1;
  };
  // Owned ids are consecutive and so are their holders: one pass counts them.
  Outbox<std::uint64_t> out(exchange.size());
  for (std::uint64_t i = 0; i < values.size(); ++i)
    out.count(holderOf(graph.first() + i));
  out.allocate();
  for (std::uint64_t i = 0; i < values.size(); ++i)
    out.put(holderOf(graph.first() + i), values[i]);
  return exchange.trade(out, nullptr);
}

DistributedGraph readDistributedEdgeList(Exchange& exchange, const std::string& path,
                                         const io::ReadOptions& options) {
  const std::string name = path == "-" ? "<stdin>" : path;
  auto storage = std::make_shared<Storage>();
  const bool oneReader = openInput(exchange, path, *storage);
  // The text after the byte-order mark, where it is known: on every rank, or
  // on rank 0 alone for an input it reads for all.
  std::string_view text;
  if (storage->input) {
    text = storage->input->bytes();
    if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
      text.remove_prefix(BYTE_ORDER_MARK.size());
  }
  std::uint64_t textSize = 0;
  const io::EdgeListShape shape = shapeOfRows(exchange, text, name, options, textSize);
  if (!oneReader)
    compareCopies(exchange, text, name, textSize);
  RangePlace place{0, 0};
  const std::string_view range = shareRange(exchange, text, oneReader, *storage, place);
  RangeSink sink;
  readRangeRows(exchange, range, place, shape, name, textSize, *storage, sink);
  exchange.memory().end("parse");

  const std::uint64_t occurrenceBase = exchange.exclusiveSum(sink.occurrences);
  const std::vector<std::uint64_t> occurrenceStarts = exchange.gather(occurrenceBase);
  OwnedLabels owned = sendToOwners(exchange, sink, occurrenceBase, textSize);
  std::vector<std::uint32_t>().swap(sink.firstOccurrence);
  // Once sent, the text's pages go until the labels are written: a mapped file's pages
  // come back from the file (the page cache) when they are read again.
  if (storage->input) {
    const io::InputBuffer::MappedRange mapped = io::InputBuffer::mappingAt(text.data());
    if (mapped.begin != nullptr)
      ::madvise(const_cast<char*>(mapped.begin), mapped.length, MADV_DONTNEED);
  }
  exchange.memory().end("labels");
  DistributedGraph graph;
  graph.rank = static_cast<std::size_t>(exchange.rank());
  const std::vector<std::uint64_t> globalOfLocal =
      numberLabels(exchange, sink, owned, occurrenceStarts, graph);
  // The labels are numbered: their tables go before the edges come in.
  sink.table = io::LabelTable();
  std::vector<std::uint32_t>().swap(sink.firstOccurrence);
  exchange.memory().end("ids");
  collectNeighbours(exchange, sink, globalOfLocal, graph);
  exchange.memory().end("edges");
  graph.storage = storage;
  return graph;
}

} // namespace ymr::mpi
