// Cost of DoubleProperty's value access next to the container it wraps, and
// the allocations of an enumeration of non-default elements.
#include <yelmora/DoubleProperty.h>
#include <yelmora/MutableContainer.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace {
std::atomic<unsigned long> allocations{0};
} // namespace

// Every allocation of the process is counted, so that a benchmark can show
// how many happen inside its timed loop. The replacements stay out of line:
// once inlined, g++ sees malloc and free meet new and delete and reports a
// mismatch that is not there.
[[gnu::noinline]] void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size != 0 ? size : 1))
    return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using ymr::DoubleProperty;
using ymr::MutableContainer;
using ymr::node;

// Ids are walked with a large odd stride so that the branch predictor and the
// prefetcher see the same pattern for both sides.
unsigned int strided(unsigned int i, unsigned int count) {
  return (i * 7919u) % count;
}

void BM_ContainerGet(benchmark::State& state) {
  const auto count = static_cast<unsigned int>(state.range(0));
  MutableContainer<double> values;
  for (unsigned int i = 0; i < count; ++i)
    values.set(i, i + 1.0);
  unsigned int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(values.get(strided(i, count)));
    ++i;
  }
}
BENCHMARK(BM_ContainerGet)->Arg(1 << 10)->Arg(1 << 16);

// Through a pointer the optimiser cannot see through: the virtual call a
// plug-in pays, not a devirtualised one.
DoubleProperty* opaque(DoubleProperty* prop) {
  benchmark::DoNotOptimize(prop);
  return prop;
}

void BM_PropertyGetNodeValue(benchmark::State& state) {
  const auto count = static_cast<unsigned int>(state.range(0));
  auto owned = std::make_unique<DoubleProperty>(nullptr, "bench");
  DoubleProperty* prop = opaque(owned.get());
  for (unsigned int i = 0; i < count; ++i)
    prop->setNodeValue(node(i), i + 1.0);
  unsigned int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(prop->getNodeValue(node(strided(i, count))));
    ++i;
  }
}
BENCHMARK(BM_PropertyGetNodeValue)->Arg(1 << 10)->Arg(1 << 16);

void BM_ContainerSet(benchmark::State& state) {
  const auto count = static_cast<unsigned int>(state.range(0));
  MutableContainer<double> values;
  for (unsigned int i = 0; i < count; ++i)
    values.set(i, i + 1.0);
  unsigned int i = 0;
  for (auto _ : state) {
    values.set(strided(i, count), i + 2.0);
    ++i;
  }
  benchmark::DoNotOptimize(values.get(0));
}
BENCHMARK(BM_ContainerSet)->Arg(1 << 10)->Arg(1 << 16);

void BM_PropertySetNodeValue(benchmark::State& state) {
  const auto count = static_cast<unsigned int>(state.range(0));
  auto owned = std::make_unique<DoubleProperty>(nullptr, "bench");
  DoubleProperty* prop = opaque(owned.get());
  for (unsigned int i = 0; i < count; ++i)
    prop->setNodeValue(node(i), i + 1.0);
  unsigned int i = 0;
  for (auto _ : state) {
    prop->setNodeValue(node(strided(i, count)), i + 2.0);
    ++i;
  }
  benchmark::DoNotOptimize(prop->getNodeValue(node(0)));
}
BENCHMARK(BM_PropertySetNodeValue)->Arg(1 << 10)->Arg(1 << 16);

// One walk over every non-default node; the counters report the allocations
// per walk and per element (the iterator chain is allocated once per walk).
void BM_EnumerateNonDefaultNodes(benchmark::State& state) {
  const auto count = static_cast<unsigned int>(state.range(0));
  DoubleProperty prop(nullptr, state.range(1) != 0 ? "named" : "");
  for (unsigned int i = 0; i < count; i += 2) // every other id: dense form, half default
    prop.setNodeValue(node(i), 1.0);
  unsigned long walks = 0, elements = 0;
  const unsigned long before = allocations.load();
  for (auto _ : state) {
    std::unique_ptr<ymr::Iterator<node>> it(prop.getNonDefaultValuatedNodes());
    while (it->hasNext()) {
      benchmark::DoNotOptimize(it->next());
      ++elements;
    }
    ++walks;
  }
  const double allocated = static_cast<double>(allocations.load() - before);
  state.counters["allocs/walk"] = allocated / static_cast<double>(walks);
  state.counters["allocs/elt"] = allocated / static_cast<double>(elements);
  state.SetItemsProcessed(static_cast<int64_t>(elements));
}
// Second argument: 0 for an unnamed property (with the membership filter
// over a null graph), 1 for a named one (the bare id adapter).
BENCHMARK(BM_EnumerateNonDefaultNodes)->Args({1 << 10, 0})->Args({1 << 16, 0})->Args({1 << 16, 1});

} // namespace
