// Exchange: the all-to-all message rounds of the distributed command, with
// the counts of rounds and bytes that its cost report gives.
#ifndef YELMORA_MPI_EXCHANGE_H
#define YELMORA_MPI_EXCHANGE_H

#include "PhaseMemory.h"

#include <mpi.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace ymr::mpi {

/// next[r] = where the messages to rank r start when grouped by rank in
/// rank order, `counts[r]` of them each; returns how many there are in all.
inline std::size_t startsOf(const std::vector<std::size_t>& counts,
                            std::vector<std::size_t>& next) {
  std::size_t total = 0;
  for (std::size_t r = 0; r < counts.size(); ++r) {
    next[r] = total;
    total += counts[r];
  }
  return total;
}

/// Messages grouped by destination rank: `items` holds the messages to rank 0,
/// then those to rank 1, ...; `counts[r]` how many go to rank r. Filled in two
/// passes (count, then place) so that a round allocates one buffer.
template <class T>
struct Outbox {
  std::vector<T> items;
  std::vector<std::size_t> counts;
  std::vector<std::size_t> next;

  explicit Outbox(int ranks) : counts(static_cast<std::size_t>(ranks), 0) {}
  /// The messages of `buckets[r]` to rank r, each bucket emptied.
  explicit Outbox(std::vector<std::vector<T>>& buckets) : counts(buckets.size()) {
    std::size_t total = 0;
    for (std::size_t r = 0; r < buckets.size(); ++r)
      total += counts[r] = buckets[r].size();
    items.reserve(total);
    for (auto& bucket : buckets) {
      items.insert(items.end(), bucket.begin(), bucket.end());
      std::vector<T>().swap(bucket);
    }
  }
  void count(int rank) { ++counts[static_cast<std::size_t>(rank)]; }
  /// After the counting pass: makes room for every counted message.
  void allocate() {
    next.resize(counts.size());
    items.resize(startsOf(counts, next));
  }
  void put(int rank, const T& item) { items[next[static_cast<std::size_t>(rank)]++] = item; }
};

/// Room for the messages of a round that growing does not zero: every item
/// is written before it is read. Kept from round to round, so that a round
/// no larger than the last one finds its pages already mapped. Growing
/// drops the contents.
template <class T>
class RoundBuffer {
  static_assert(std::is_trivially_copyable_v<T>, "messages travel as bytes");

public:
  void resize(std::size_t count) {
    if (count > room) {
      items.reset();
      items.reset(new T[count]);
      room = count;
    }
    length = count;
  }
  /// Gives the memory back.
  void release() {
    items.reset();
    room = length = 0;
  }
  std::size_t size() const { return length; }
  T* data() { return items.get(); }
  const T* data() const { return items.get(); }
  T& operator[](std::size_t i) { return items[i]; }
  const T& operator[](std::size_t i) const { return items[i]; }

private:
  std::unique_ptr<T[]> items;
  std::size_t room = 0;
  std::size_t length = 0;
};

/// An Outbox over a RoundBuffer, for rounds that reuse it: `clear`, count
/// each message's destination, `allocate`, then `put` or `place` them.
template <class T>
struct Sendbox {
  RoundBuffer<T> items;
  std::vector<std::size_t> counts;
  std::vector<std::size_t> next;

  explicit Sendbox(int ranks)
      : counts(static_cast<std::size_t>(ranks), 0), next(static_cast<std::size_t>(ranks), 0) {}
  void clear() { std::fill(counts.begin(), counts.end(), 0); }
  void count(int rank, std::size_t n = 1) { counts[static_cast<std::size_t>(rank)] += n; }
  void allocate() { items.resize(startsOf(counts, next)); }
  void put(int rank, const T& item) { items[next[static_cast<std::size_t>(rank)]++] = item; }
  /// Room for `n` messages to `rank`, written by the caller.
  T* place(int rank, std::size_t n) {
    T* at = items.data() + next[static_cast<std::size_t>(rank)];
    next[static_cast<std::size_t>(rank)] += n;
    return at;
  }
};

/// A failure every rank has agreed on; the text is the one to print (known to
/// rank 0 at least).
struct JobFailure {
  std::string message;
};

/// The ranks of one communicator and what their rounds cost. Not thread-safe;
/// every rank must make the same calls in the same order (they are collective).
class Exchange {
public:
  explicit Exchange(MPI_Comm comm) : comm(comm) {
    MPI_Comm_rank(comm, &me);
    MPI_Comm_size(comm, &ranks);
    // A test can force rounds of a few bytes, so that small graphs take
    // many chunks; rank 0's value holds for all.
    const char* bound = std::getenv("YELMORA_MPI_ROUND_BYTES");
    std::uint64_t bytes = bound != nullptr ? std::strtoull(bound, nullptr, 10) : 0;
    MPI_Bcast(&bytes, 1, MPI_UINT64_T, 0, comm);
    if (bytes != 0)
      roundBytes = bytes;
    // A test can gather a search at once (a huge value) or never (0).
    const char* below = std::getenv("YELMORA_MPI_GATHER_BELOW");
    if (below != nullptr)
      gatherItems = std::strtoull(below, nullptr, 10);
    MPI_Bcast(&gatherItems, 1, MPI_UINT64_T, 0, comm);
  }

  int rank() const { return me; }
  int size() const { return ranks; }
  MPI_Comm communicator() const { return comm; }

  /// Sends `out.items` (grouped by destination) and returns what the other
  /// ranks sent here, grouped by source; `fromCounts`, when given, receives
  /// how many came from each rank. One round; throws std::length_error when a
  /// rank pair would carry 2^31 messages or more. T must be trivially copyable.
  template <class T>
  std::vector<T> trade(const Outbox<T>& out, std::vector<std::size_t>* fromCounts = nullptr) {
    std::vector<T> in;
    alltoall(out.items.data(), out.counts, fromCounts, [&](std::size_t received) {
      in.resize(received);
      return in.data();
    });
    return in;
  }

  /// The same round from a Sendbox into `in` (grouped by source, not
  /// zeroed first), with how many came from each rank in `fromCounts`.
  template <class T>
  void trade(const Sendbox<T>& out, RoundBuffer<T>& in, std::vector<std::size_t>& fromCounts) {
    alltoall(out.items.data(), out.counts, &fromCounts, [&](std::size_t received) {
      in.resize(received);
      return in.data();
    });
  }

  /// The bound on what a rank sends in one round of inRounds, in bytes.
  std::uint64_t roundSendBytes() const {
    return std::max<std::uint64_t>(1, roundBytes / static_cast<std::uint64_t>(ranks));
  }

  /// Calls `round(from, to)` for consecutive parts [from, to) of this
  /// rank's `items` items, each part as large as keeps a round's bytes near
  /// roundBytes / P (64 MiB / P by default) when an item sends
  /// `bytesPerItem` bytes, so that what a rank receives in a round stays
  /// near roundBytes. Collective: every rank makes as many calls as the rank
  /// with the most parts (the last ones with from == to), and each call
  /// must make the same collective calls on every rank.
  template <class Round>
  void inRounds(std::size_t items, std::size_t bytesPerItem, Round&& round) {
    const std::uint64_t perRound = std::max<std::uint64_t>(
        1, roundBytes / static_cast<std::uint64_t>(ranks) / std::max<std::size_t>(bytesPerItem, 1));
    const std::uint64_t count = max((items + perRound - 1) / perRound);
    for (std::uint64_t part = 0; part < count; ++part) {
      const auto from = static_cast<std::size_t>(std::min<std::uint64_t>(items, part * perRound));
      round(from, static_cast<std::size_t>(std::min<std::uint64_t>(items, from + perRound)));
    }
  }

  /// A trade of `items` items of this rank, each giving up to `perItem`
  /// messages of type T, in rounds as inRounds makes them: `fill(from, to,
  /// outbox)` puts the messages of items [from, to) into a fresh outbox,
  /// `take(received, fromCounts)` gets each round's messages.
  template <class T, class Fill, class Take>
  void tradeInRounds(std::size_t items, std::size_t perItem, Fill&& fill, Take&& take) {
    std::vector<std::size_t> fromCounts;
    inRounds(items, sizeof(T) * perItem, [&](std::size_t from, std::size_t to) {
      Outbox<T> out(ranks);
      fill(from, to, out);
      const std::vector<T> in = trade(out, &fromCounts);
      out = Outbox<T>(ranks);
      take(in, fromCounts);
    });
  }

  /// Rank 0's `items` on every rank. One round. T must be trivially copyable.
  template <class T>
  void broadcast(std::vector<T>& items) {
    static_assert(std::is_trivially_copyable_v<T>, "messages travel as bytes");
    std::uint64_t count = items.size();
    MPI_Bcast(&count, 1, MPI_UINT64_T, 0, comm);
    if (count * sizeof(T) > static_cast<std::uint64_t>(INT32_MAX))
      throw std::length_error("a broadcast is too large");
    items.resize(static_cast<std::size_t>(count));
    MPI_Bcast(items.data(), static_cast<int>(count * sizeof(T)), MPI_BYTE, 0, comm);
    ++roundCount;
    if (me == 0)
      bytesCount += count * sizeof(T) * static_cast<std::uint64_t>(ranks - 1);
  }

  /// The sum over all ranks of `value` before this one.
  std::uint64_t exclusiveSum(std::uint64_t value) {
    std::uint64_t before = 0;
    MPI_Exscan(&value, &before, 1, MPI_UINT64_T, MPI_SUM, comm);
    return me == 0 ? 0 : before;
  }
  std::uint64_t sum(std::uint64_t value) {
    std::uint64_t total = 0;
    MPI_Allreduce(&value, &total, 1, MPI_UINT64_T, MPI_SUM, comm);
    return total;
  }
  /// Each of `values[0..n)` summed over all ranks, in place: one round.
  void sum(std::uint64_t* values, int n) {
    MPI_Allreduce(MPI_IN_PLACE, values, n, MPI_UINT64_T, MPI_SUM, comm);
  }
  std::uint64_t max(std::uint64_t value) {
    std::uint64_t largest = 0;
    MPI_Allreduce(&value, &largest, 1, MPI_UINT64_T, MPI_MAX, comm);
    return largest;
  }
  bool any(bool value) { return sum(value ? 1 : 0) != 0; }
  /// `value` of every rank, by rank.
  std::vector<std::uint64_t> gather(std::uint64_t value) {
    std::vector<std::uint64_t> all(static_cast<std::size_t>(ranks));
    MPI_Allgather(&value, 1, MPI_UINT64_T, all.data(), 1, MPI_UINT64_T, comm);
    return all;
  }

  /// Collective: when any rank has a failure (`failure` not null), throws
  /// JobFailure on every rank with the text of the failure of lowest `order`
  /// (ties: the lowest rank), so that the first fault in the file is the one
  /// reported, as a reader of one pass reports it. Else returns.
  void agree(const std::string* failure, std::uint64_t order) {
    const bool failed = failure != nullptr;
    if (!any(failed))
      return;
    const std::uint64_t mine = failed ? order : UINT64_MAX;
    std::uint64_t least = 0;
    MPI_Allreduce(&mine, &least, 1, MPI_UINT64_T, MPI_MIN, comm);
    int candidate = failed && mine == least ? me : ranks;
    int chosen = 0;
    MPI_Allreduce(&candidate, &chosen, 1, MPI_INT, MPI_MIN, comm);
    std::string text = failed ? *failure : std::string();
    if (chosen != 0) {
      if (me == chosen) {
        MPI_Send(text.data(), static_cast<int>(text.size()), MPI_CHAR, 0, 1, comm);
      } else if (me == 0) {
        MPI_Status status;
        MPI_Probe(chosen, 1, comm, &status);
        int length = 0;
        MPI_Get_count(&status, MPI_CHAR, &length);
        text.resize(static_cast<std::size_t>(length));
        MPI_Recv(text.data(), length, MPI_CHAR, chosen, 1, comm, MPI_STATUS_IGNORE);
      }
    }
    throw JobFailure{text};
  }

  /// A search whose pending work, summed over the ranks, is below this many
  /// items is finished on rank 0 (YELMORA_MPI_GATHER_BELOW, rank 0's value).
  std::uint64_t gatherBelow() const { return gatherItems; }

  /// Message rounds made so far on this rank (the same on every rank).
  std::uint64_t rounds() const { return roundCount; }
  /// Bytes this rank has sent to the others so far.
  std::uint64_t bytesSent() const { return bytesCount; }
  /// The peak memory of this rank's phases, for the cost report.
  PhaseMemory& memory() { return phaseMemory; }

private:
  // One round: `items` grouped by destination, `counts[r]` of them for rank
  // r; `receiveInto(received)` gives room for what arrives, grouped by source.
  template <class T, class Receive>
  void alltoall(const T* items, const std::vector<std::size_t>& counts,
                std::vector<std::size_t>* fromCounts, Receive&& receiveInto) {
    static_assert(std::is_trivially_copyable_v<T>, "messages travel as bytes");
    const auto n = static_cast<std::size_t>(ranks);
    std::vector<int> sendCounts(n), recvCounts(n), sendOffsets(n), recvOffsets(n);
    std::size_t sent = 0;
    for (std::size_t r = 0; r < n; ++r) {
      if (counts[r] > static_cast<std::size_t>(INT32_MAX))
        throw std::length_error("a message round between two ranks is too large");
      sendCounts[r] = static_cast<int>(counts[r]);
      sendOffsets[r] = static_cast<int>(sent);
      sent += counts[r];
    }
    MPI_Alltoall(sendCounts.data(), 1, MPI_INT, recvCounts.data(), 1, MPI_INT, comm);
    std::size_t received = 0;
    for (std::size_t r = 0; r < n; ++r) {
      recvOffsets[r] = static_cast<int>(received);
      received += static_cast<std::size_t>(recvCounts[r]);
    }
    if (sent > static_cast<std::size_t>(INT32_MAX) ||
        received > static_cast<std::size_t>(INT32_MAX))
      throw std::length_error("a message round is too large for one rank");
    T* in = receiveInto(received);
    MPI_Datatype type;
    MPI_Type_contiguous(static_cast<int>(sizeof(T)), MPI_BYTE, &type);
    MPI_Type_commit(&type);
    MPI_Alltoallv(items, sendCounts.data(), sendOffsets.data(), type, in, recvCounts.data(),
                  recvOffsets.data(), type, comm);
    MPI_Type_free(&type);
    if (fromCounts != nullptr) {
      fromCounts->resize(n);
      for (std::size_t r = 0; r < n; ++r)
        (*fromCounts)[r] = static_cast<std::size_t>(recvCounts[r]);
    }
    ++roundCount;
    // What leaves this rank; messages to itself are local copies.
    bytesCount += (sent - counts[static_cast<std::size_t>(me)]) * sizeof(T);
  }

  MPI_Comm comm;
  int me = 0;
  int ranks = 1;
  std::uint64_t roundCount = 0;
  std::uint64_t bytesCount = 0;
  std::uint64_t roundBytes = std::uint64_t{64} << 20;
  std::uint64_t gatherItems = std::uint64_t{1} << 20;
  PhaseMemory phaseMemory;
};

} // namespace ymr::mpi

#endif // YELMORA_MPI_EXCHANGE_H
