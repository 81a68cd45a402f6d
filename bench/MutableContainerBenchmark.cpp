// Cost of MutableContainer lookups and writes in both forms, next to the bare
// std::deque index and std::unordered_map::find they are built on. Ids come
// from a precomputed random sequence so that the compiler can neither hoist
// nor predict the accesses.
#include <yelmora/MutableContainer.h>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::size_t DENSE_IDS = 1u << 20;    // about 10^6 covered ids
constexpr std::size_t SPARSE_IDS = 1u << 16;   // stored ids of the sparse form...
constexpr unsigned int SPARSE_SPAN = 1u << 24; // ...spread over this range (fill 1/256)
constexpr std::size_t PATTERN = 1u << 16;      // length of the random id sequence

/// `count` ids drawn uniformly from [0, span).
std::vector<unsigned int> randomIds(std::size_t count, unsigned int span, unsigned int seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<unsigned int> pick(0, span - 1);
  std::vector<unsigned int> ids(count);
  for (unsigned int& id : ids)
    id = pick(rng);
  return ids;
}

/// Distinct ids stored in the sparse cases, and a random sequence of them.
struct SparseKeys {
  std::vector<unsigned int> keys;
  std::vector<unsigned int> pattern;
  SparseKeys() {
    std::mt19937 rng(7);
    std::unordered_map<unsigned int, bool> seen;
    std::uniform_int_distribution<unsigned int> pick(0, SPARSE_SPAN - 1);
    while (keys.size() < SPARSE_IDS) {
      const unsigned int id = pick(rng);
      if (seen.emplace(id, true).second)
        keys.push_back(id);
    }
    std::uniform_int_distribution<std::size_t> which(0, keys.size() - 1);
    for (std::size_t i = 0; i < PATTERN; ++i)
      pattern.push_back(keys[which(rng)]);
  }
};

/// Folds the bits of a value read into `sink`. This forces the load itself:
/// DoNotOptimize on the value may be handed the slot's memory operand and
/// skip it. An integer add keeps the dependency between iterations short.
inline void consume(double value, std::uint64_t& sink) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  sink += bits;
  benchmark::DoNotOptimize(sink);
}

const SparseKeys& sparseKeys() {
  static const SparseKeys keys;
  return keys;
}

void BM_BareDequeIndex(benchmark::State& state) {
  std::deque<double> slots(DENSE_IDS);
  for (std::size_t i = 0; i < DENSE_IDS; ++i)
    slots[i] = static_cast<double>(i) + 1.0;
  const std::vector<unsigned int> ids = randomIds(PATTERN, DENSE_IDS, 1);
  std::uint64_t sink = 0;
  std::size_t k = 0;
  for (auto _ : state) {
    consume(slots[ids[k++ & (PATTERN - 1)]], sink);
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareDequeIndex);

void BM_DenseGet(benchmark::State& state) {
  ymr::MutableContainer<double> c;
  for (unsigned int i = 0; i < DENSE_IDS; ++i)
    c.set(i, static_cast<double>(i) + 1.0);
  const std::vector<unsigned int> ids = randomIds(PATTERN, DENSE_IDS, 1);
  std::uint64_t sink = 0;
  std::size_t k = 0;
  for (auto _ : state) {
    consume(c.get(ids[k++ & (PATTERN - 1)]), sink);
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DenseGet);

void BM_BareUnorderedMapFind(benchmark::State& state) {
  std::unordered_map<unsigned int, double> map;
  for (unsigned int id : sparseKeys().keys)
    map.emplace(id, static_cast<double>(id) + 1.0);
  const std::vector<unsigned int>& ids = sparseKeys().pattern;
  std::uint64_t sink = 0;
  std::size_t k = 0;
  for (auto _ : state) {
    const auto found = map.find(ids[k++ & (PATTERN - 1)]);
    consume(found == map.end() ? 0.0 : found->second, sink);
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareUnorderedMapFind);

void BM_SparseGet(benchmark::State& state) {
  ymr::MutableContainer<double> c;
  for (unsigned int id : sparseKeys().keys)
    c.set(id, static_cast<double>(id) + 1.0);
  const std::vector<unsigned int>& ids = sparseKeys().pattern;
  std::uint64_t sink = 0;
  std::size_t k = 0;
  for (auto _ : state) {
    consume(c.get(ids[k++ & (PATTERN - 1)]), sink);
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SparseGet);

/// Bare deque writes over the same sizes and pattern as BM_DenseSetInRange:
/// whatever growth both show with the size is the memory hierarchy's.
void BM_BareDequeWrite(benchmark::State& state) {
  const auto size = static_cast<unsigned int>(state.range(0));
  std::deque<double> slots(size, 1.0);
  const std::vector<unsigned int> ids = randomIds(PATTERN, size, 2);
  std::size_t k = 0;
  for (auto _ : state) {
    slots[ids[k & (PATTERN - 1)]] = static_cast<double>(k & 7) + 2.0;
    ++k;
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(slots[0]);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareDequeWrite)->RangeMultiplier(8)->Range(1 << 10, 1 << 22);

/// Writes within the covered range of a dense container of range(0) ids:
/// the cost must not grow with the size.
void BM_DenseSetInRange(benchmark::State& state) {
  const auto size = static_cast<unsigned int>(state.range(0));
  ymr::MutableContainer<double> c;
  for (unsigned int i = 0; i < size; ++i)
    c.set(i, 1.0);
  const std::vector<unsigned int> ids = randomIds(PATTERN, size, 2);
  std::size_t k = 0;
  for (auto _ : state) {
    c.set(ids[k & (PATTERN - 1)], static_cast<double>(k & 7) + 2.0);
    ++k;
  }
  benchmark::DoNotOptimize(c.get(0));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DenseSetInRange)->RangeMultiplier(8)->Range(1 << 10, 1 << 22);

/// Overwrites of stored ids in a sparse container of range(0) ids spread at
/// a fill of 1/256.
void BM_SparseSetInRange(benchmark::State& state) {
  const auto size = static_cast<unsigned int>(state.range(0));
  ymr::MutableContainer<double> c;
  std::vector<unsigned int> keys(size);
  for (unsigned int i = 0; i < size; ++i) {
    keys[i] = i * 256u;
    c.set(keys[i], 1.0);
  }
  const std::vector<unsigned int> which = randomIds(PATTERN, size, 3);
  std::size_t k = 0;
  for (auto _ : state) {
    c.set(keys[which[k & (PATTERN - 1)]], static_cast<double>(k & 7) + 2.0);
    ++k;
  }
  benchmark::DoNotOptimize(c.get(0));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SparseSetInRange)->RangeMultiplier(8)->Range(1 << 10, 1 << 16);

/// A sparse container filled in ascending id order, about every other id of
/// a range of range(0) ids, as a measure's result is when its first values
/// were few and scattered: the fill runs in the sparse form until the
/// container turns dense.
void BM_SparseFillAscending(benchmark::State& state) {
  const auto size = static_cast<unsigned int>(state.range(0));
  const std::vector<unsigned int> skips = randomIds(size, 2, 4);
  for (auto _ : state) {
    ymr::MutableContainer<double> c;
    c.set(0, 1.0);
    c.set(size - 1, 1.0); // two values far apart: the sparse form
    for (unsigned int i = 1; i + 1 < size; ++i)
      if (skips[i] == 0)
        c.set(i, static_cast<double>(i));
    benchmark::DoNotOptimize(c.get(size / 2));
  }
  state.SetItemsProcessed(state.iterations() * size / 2);
}
BENCHMARK(BM_SparseFillAscending)->RangeMultiplier(8)->Range(1 << 16, 1 << 22);

} // namespace
