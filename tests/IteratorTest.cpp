// Tests of the snapshot iterator StableIterator and the id adapter
// UINTIterator: what they yield, and who deletes the iterators they are given.
#include <yelmora/ContiguousIterator.h>
#include <yelmora/GraphElements.h>
#include <yelmora/Iterator.h>
#include <yelmora/StableIterator.h>

#include "AllocationBudget.h"
#include "support/Drain.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ymr::Iterator;
using ymr::StableIterator;
using ymr::UINTIterator;
using ymr::test::drain;

/// What happened to a Source, kept outside it so that it survives deletion.
struct SourceLog {
  // Raised by the destructor of Source, so a test can still read it after the Source itself is
  // gone.
  int deletions = 0;
  int reads = 0;
};

/// Yields a fixed sequence and records reads and its deletion.
template <typename T>
class Source : public Iterator<T> {
public:
  // The log is kept by reference and written to in the destructor, so a test must declare its
  // SourceLog before whatever owns the Source. The items are moved out of the parameter, which
  // hides the member of the same name.
  Source(std::vector<T> items, SourceLog& log) : items(std::move(items)), log(log) {}
  ~Source() override { ++log.deletions; }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  T next() override {
    // There is no bounds check, so a caller has to ask hasNext() before each read. With three
    // items, a full walk leaves the count at 3.
    ++log.reads;
    return items[position++];
  }
  bool hasNext() override { return position < items.size(); }

private:
  std::vector<T> items;
  std::size_t position = 0;
  SourceLog& log;
};

// ---------------------------------------------------------------------------
// StableIterator

TEST(StableIterator, DeletesTheSourceOnceAtTheEndOfConstruction) {
  SourceLog log;
  {
    StableIterator<unsigned int> snapshot(new Source<unsigned int>({4, 2, 9}, log), 0, true);
    // Checked while the snapshot is still alive, so the 1 can only come from its constructor.
    // Three reads for three items show that each was fetched once, before drain() asked for any.
    EXPECT_EQ(log.deletions, 1);
    EXPECT_EQ(log.reads, 3);
    EXPECT_EQ(drain(snapshot), (std::vector<unsigned int>{4, 2, 9}));
  }
  EXPECT_EQ(log.deletions, 1); // not again when the snapshot goes
}

TEST(StableIterator, LeavesTheSourceExhaustedWhenNotAskedToDelete) {
  SourceLog log;
  // The unique_ptr keeps ownership because the snapshot is built with false as its last argument.
  // Were the snapshot to delete the source as well, reset() below would delete it a second time.
  auto source = std::make_unique<Source<unsigned int>>(std::vector<unsigned int>{1, 2}, log);
  {
    StableIterator<unsigned int> snapshot(source.get(), 0, false);
    EXPECT_FALSE(source->hasNext());
    EXPECT_EQ(drain(snapshot), (std::vector<unsigned int>{1, 2}));
  }
  EXPECT_EQ(log.deletions, 0);
  source.reset();
  EXPECT_EQ(log.deletions, 1);
}

TEST(StableIterator, EmptySourceIsStillDeleted) {
  SourceLog log;
  StableIterator<unsigned int> snapshot(new Source<unsigned int>({}, log), 0, true);
  EXPECT_FALSE(snapshot.hasNext());
  EXPECT_EQ(log.deletions, 1);
}

struct HintCase {
  const char* name;
  std::size_t hint;
  std::vector<unsigned int> items;
  // GoogleTest finds this by argument-dependent lookup and prints the case name instead of a dump
  // of the bytes of the struct.
  friend void PrintTo(const HintCase& c, std::ostream* out) { *out << c.name; }
};

class StableIteratorHint : public ::testing::TestWithParam<HintCase> {};

TEST_P(StableIteratorHint, KeepsOrderAndDuplicatesWhateverTheHint) {
  const HintCase& tc = GetParam();
  SourceLog log;
  StableIterator<unsigned int> snapshot(new Source<unsigned int>(tc.items, log), tc.hint, true);
  // The hint must not leak into the size: with hint 1000 and items {10, 20} the size is 2.
  EXPECT_EQ(snapshot.size(), tc.items.size());
  EXPECT_EQ(drain(snapshot), tc.items);
  EXPECT_FALSE(snapshot.hasNext());
  snapshot.restart();
  EXPECT_EQ(drain(snapshot), tc.items);
}

INSTANTIATE_TEST_SUITE_P(StableIterator, StableIteratorHint,
                         ::testing::Values(HintCase{"noHint", 0, {3, 1, 3, 3, 0}},
                                           HintCase{"hintSmaller", 2, {7, 6, 5, 4, 3, 2, 1, 0, 7}},
                                           HintCase{"hintExact", 3, {1, 1, 1}},
                                           HintCase{"hintLarger", 1000, {10, 20}}),
                         [](const ::testing::TestParamInfo<HintCase>& info) {
                           // The name becomes part of the test's name, so it must be unique within
                           // the suite and made of letters, digits and underscores.
                           return info.param.name;
                         });

TEST(StableIterator, SnapshotOutlivesChangesToWhatTheSourceWalked) {
  // The source reads a live vector; the snapshot must not.
  std::vector<ymr::node> nodes{ymr::node(0), ymr::node(1), ymr::node(2)};
  struct Live : Iterator<ymr::node> {
    explicit Live(const std::vector<ymr::node>& nodes) : nodes(nodes) {}
    ymr::node next() override { return nodes[i++]; }
    bool hasNext() override { return i < nodes.size(); }
    // A reference, not a copy, so clear() on the vector is seen by hasNext() at once.
    const std::vector<ymr::node>& nodes;
    std::size_t i = 0;
  };
  StableIterator<ymr::node> snapshot(new Live(nodes));
  std::vector<ymr::node> seen;
  while (snapshot.hasNext()) {
    seen.push_back(snapshot.next());
    // A snapshot that read lazily would stop after node 0, because Live would then compare i = 1
    // with a size of 0. All three nodes arrive only if they were copied during construction.
    nodes.clear(); // removing every node while walking
  }
  EXPECT_EQ(seen, (std::vector<ymr::node>{ymr::node(0), ymr::node(1), ymr::node(2)}));
}

/// Replays a vector it only reads, as a graph's element list is replayed.
class ReadRun : public ymr::ContiguousIterator<ymr::node> {
public:
  explicit ReadRun(const std::vector<ymr::node>& items) : ContiguousIterator(&items) {}
};

// A run source is copied in one step: the snapshot must be what pulling it
// element by element gives (from wherever the source stood), leave the
// source exhausted, and not follow later changes to the vector.
TEST(StableIterator, CopiesTheRestOfARunSourceAsPullingItWould) {
  for (std::size_t length : {0, 1, 2, 7, 1000}) {
    for (std::size_t taken : {std::size_t(0), std::size_t(1), length / 2, length}) {
      if (taken > length)
        continue;
      SCOPED_TRACE("length " + std::to_string(length) + ", taken " + std::to_string(taken));
      std::vector<ymr::node> items;
      for (std::size_t k = 0; k < length; ++k)
        items.emplace_back(static_cast<unsigned int>((k * 7919) % 1009));
      ReadRun run(items);
      for (std::size_t k = 0; k < taken; ++k)
        run.next();
      SourceLog log;
      Source<ymr::node> pulled(
          std::vector<ymr::node>(items.begin() + static_cast<std::ptrdiff_t>(taken), items.end()),
          log);
      StableIterator<ymr::node> fromRun(&run, 0, false);
      StableIterator<ymr::node> fromPulls(&pulled, 0, false);
      EXPECT_FALSE(run.hasNext());
      EXPECT_EQ(run.restSize(), 0u);
      EXPECT_EQ(fromRun.size(), length - taken);
      items.assign(items.size(), ymr::node(5)); // the walk may change what the source read
      EXPECT_EQ(drain(fromRun), drain(fromPulls));
    }
  }
}

TEST(StableIterator, OversizedHintFailsBeforeReadingOrDeleting) {
  SourceLog log;
  auto source = std::make_unique<Source<unsigned int>>(std::vector<unsigned int>{1, 2}, log);
  // One more than a vector can ever hold, so reserve() has to throw std::length_error without
  // trying to allocate.
  const std::size_t tooMany = std::vector<unsigned int>().max_size() + 1;
  try {
    StableIterator<unsigned int> snapshot(source.get(), tooMany, true);
    FAIL() << "no length error";
  } catch (const std::length_error& e) {
    // This is the wording of libstdc++; another standard library may word its message differently.
    EXPECT_STREQ(e.what(), "vector::reserve");
  }
  EXPECT_EQ(log.reads, 0);
  // The source was passed with true, yet after a throwing constructor it still belongs to the
  // unique_ptr. A deletion in the constructor would make that pointer dangle.
  EXPECT_EQ(log.deletions, 0);
  EXPECT_TRUE(source->hasNext());
}

TEST(StableIterator, AllocationFailureWhileFillingLeavesTheSourceToTheCaller) {
  std::vector<unsigned int> items(100);
  for (unsigned int i = 0; i < items.size(); ++i)
    items[i] = i;
  int failures = 0;
  // Each round allows one allocation more than the last and starts with a fresh log and source, so
  // the failure moves through every allocation of the construction until one round succeeds.
  for (long allowed = 0;; ++allowed) {
    SourceLog log;
    auto source = std::make_unique<Source<unsigned int>>(items, log);
    std::unique_ptr<StableIterator<unsigned int>> snapshot;
    try {
      // Declared inside the try block so that the budget ends before the handler or the checks
      // below run, since those may allocate too.
      allocation::Budget budget(allowed);
      snapshot.reset(new StableIterator<unsigned int>(source.get(), 0, true));
    } catch (const std::bad_alloc&) {
      ++failures;
      EXPECT_EQ(log.deletions, 0) << "source deleted by a failed snapshot, budget " << allowed;
      continue; // `source` still owns it and deletes it here
    }
    // The unique_ptr has to let go before it leaves scope, as the object it points to is already
    // deleted. The check that follows reads only the log.
    source.release(); // deleted by the snapshot
    EXPECT_EQ(log.deletions, 1);
    EXPECT_EQ(drain(*snapshot), items);
    break;
  }
  // One failure would be explained by the allocation of the snapshot object alone; more than one
  // means that filling it was interrupted too.
  EXPECT_GT(failures, 1); // the snapshot grew several times before it fit
}

// ---------------------------------------------------------------------------
// UINTIterator

TEST(UINTIterator, ForwardsIdsAsElementsAndOwnsTheWrappedIterator) {
  SourceLog log;
  {
    UINTIterator<ymr::edge> edges(new Source<unsigned int>({5, 0, 5}, log));
    EXPECT_EQ(drain<ymr::edge>(edges),
              (std::vector<ymr::edge>{ymr::edge(5), ymr::edge(0), ymr::edge(5)}));
    // Reaching the end does not delete the wrapped iterator; that waits for the destructor of the
    // adapter.
    EXPECT_EQ(log.deletions, 0);
  }
  EXPECT_EQ(log.deletions, 1);
}

TEST(UINTIterator, DeletedEarlyStillDeletesTheWrappedIterator) {
  SourceLog log;
  Iterator<ymr::node>* nodes =
      new UINTIterator<ymr::node>(new Source<unsigned int>({1, 2, 3}, log));
  ASSERT_TRUE(nodes->hasNext());
  EXPECT_EQ(nodes->next(), ymr::node(1));
  delete nodes; // through the base, before the end
  EXPECT_EQ(log.deletions, 1);
  // One call of next() costs one read, so neither hasNext() nor the adapter reads ahead.
  EXPECT_EQ(log.reads, 1);
}

} // namespace
