// IdTable: a randomized comparison with std::map through both forms and the
// switches between them, the documented choice of form, and the contracts it
// promises at compile time.
#include <yelmora/GraphElements.h>
#include <yelmora/detail/IdTable.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

using ymr::detail::IdTable;

namespace {

// Shaped like the graph's edge records: `pos` first, ABSENT for no record.
struct Slot {
  unsigned int pos;
  unsigned int a;
  unsigned int b;
};

using Table = IdTable<Slot>;
using Model = std::map<unsigned int, Slot>;

static_assert(std::is_trivially_copyable<Slot>::value, "the records IdTable takes");
constexpr unsigned int LARGEST_ID = ymr::INVALID_ID - 1;
static_assert(Table::ABSENT > LARGEST_ID,
              "a record's position stays below the id count, so never ABSENT");

/// Stops the process with the running test's name once it has run for
/// `limit`: a probe that never meets an empty bucket hangs rather than fails,
/// and should be named within seconds, not at the suite's timeout.
class Watchdog {
public:
  explicit Watchdog(std::chrono::seconds limit)
      : thread([this, limit] {
          std::unique_lock<std::mutex> lock(mutex);
          if (!stopped.wait_for(lock, limit, [this] { return finished; })) {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            std::fprintf(stderr, "%s.%s still running after %lld s: a hang\n",
                         test->test_suite_name(), test->name(),
                         static_cast<long long>(limit.count()));
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      finished = true;
    }
    stopped.notify_one();
    thread.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

private:
  std::mutex mutex;
  std::condition_variable stopped;
  bool finished = false;
  std::thread thread;
};

// Far above the few seconds the slowest test takes under the sanitizers.
constexpr std::chrono::seconds HANG_LIMIT(200);

// Every record of the model is found with its content, and forEach lists
// exactly the model.
void expectSame(Table& table, const Model& model, const std::string& where) {
  SCOPED_TRACE(where);
  ASSERT_EQ(table.size(), model.size());
  for (const auto& [id, slot] : model) {
    const Slot* found = static_cast<const Table&>(table).find(id);
    ASSERT_NE(found, nullptr) << "id " << id;
    ASSERT_EQ(found->pos, slot.pos) << "id " << id;
    ASSERT_EQ(found->a, slot.a) << "id " << id;
    ASSERT_EQ(found->b, slot.b) << "id " << id;
  }
  Model listed;
  table.forEach([&](unsigned int id, Slot& slot) {
    EXPECT_TRUE(listed.emplace(id, slot).second) << "id " << id << " listed twice";
  });
  ASSERT_EQ(listed.size(), model.size());
  for (const auto& [id, slot] : listed)
    ASSERT_EQ(model.count(id), 1u) << "id " << id << " listed but never inserted";
}

/// Phases of a run: where the ids come from and how often records are added.
struct Phase {
  const char* what;
  unsigned int lo, hi; // ids drawn from [lo, hi]
  unsigned int insertPercent;
  unsigned int steps;
};

const Phase PHASES[] = {
    // Few records far apart, then so many that a quarter of the span is
    // present: sparse, then dense.
    {"filling a span", 0, 8191, 85, 3000},
    // Emptied below a sixteenth: back to sparse.
    {"emptying", 0, 8191, 10, 4000},
    // Ids anywhere up to the largest valid one: sparse, growing.
    {"spread out", 0, LARGEST_ID, 70, 1500},
    // Ids at the very top, among the spread-out ones.
    {"at the top", LARGEST_ID - 300, LARGEST_ID, 60, 600},
    // Emptied again: the hash table shrinks.
    {"emptying the spread", 0, LARGEST_ID, 5, 2500},
};

class IdTableModel : public ::testing::TestWithParam<unsigned int> {
protected:
  unsigned int pick(unsigned long long n) { return static_cast<unsigned int>(rng() % n); }
  bool chance(unsigned int percent) { return pick(100) < percent; }
  unsigned int draw(const Phase& p) {
    return p.lo + pick(static_cast<unsigned long long>(p.hi - p.lo) + 1);
  }
  // A present id, or the model's first when the drawn one has no successor.
  unsigned int present(const Phase& p) {
    auto it = model.lower_bound(draw(p));
    return it == model.end() ? model.begin()->first : it->first;
  }
  unsigned int largest() const { return model.empty() ? 0 : std::prev(model.end())->first; }

  void step(const Phase& p);

  std::mt19937_64 rng;
  Table table;
  Model model;
  unsigned int toSparse = 0, toDense = 0;
};

void IdTableModel::step(const Phase& p) {
  const unsigned int op = pick(100);
  if (op < p.insertPercent || model.empty()) { // insert an absent id
    const unsigned int id = draw(p);
    if (model.count(id) != 0) {
      // An id present already: find gives the record, writable in place.
      Slot* slot = table.find(id);
      ASSERT_NE(slot, nullptr) << "id " << id;
      slot->b = model[id].b = static_cast<unsigned int>(rng());
      return;
    }
    Slot& slot = table.insert(id);
    EXPECT_EQ(slot.pos, Table::ABSENT) << "a new record starts absent";
    slot = Slot{pick(Table::ABSENT), static_cast<unsigned int>(rng()), id};
    model[id] = slot;
  } else if (op < p.insertPercent + (100 - p.insertPercent) * 3 / 4) { // erase
    const unsigned int id = present(p);
    table.erase(id);
    model.erase(id);
    EXPECT_EQ(table.find(id), nullptr) << "id " << id;
  } else if (op < 98) { // absent ids are not found, present ones are
    const unsigned int id = draw(p);
    const Slot* slot = table.find(id);
    ASSERT_EQ(slot != nullptr, model.count(id) != 0) << "id " << id;
    if (slot != nullptr) {
      EXPECT_EQ(slot->b, model[id].b);
    }
  } else { // prepare for more records below a span past every id
    const std::size_t top = std::size_t(largest()) + 1;
    const std::size_t span = top + pick(2 * top + 16);
    if (span <= 1u << 24)
      table.reserve(pick(span / 2 + 1), span);
  }
}

TEST_P(IdTableModel, RandomChangesMatchAMapThroughBothForms) {
  Watchdog watchdog(HANG_LIMIT);
  rng.seed(GetParam());
  for (int round = 0; round < 2; ++round) {
    // A sparse table remembers its largest id; a fresh start lets the next
    // filling go dense again.
    table.assignFrom(Table());
    model.clear();
    ASSERT_TRUE(table.isDenseForm());
    for (const Phase& p : PHASES) {
      for (unsigned int i = 0; i < p.steps; ++i) {
        const bool wasDense = table.isDenseForm();
        step(p);
        if (HasFatalFailure() || HasFailure())
          return;
        toSparse += wasDense && !table.isDenseForm();
        toDense += !wasDense && table.isDenseForm();
        ASSERT_EQ(table.size(), model.size());
        if (i % 128 == 0 || wasDense != table.isDenseForm()) {
          expectSame(table, model, std::string(p.what) + ", step " + std::to_string(i));
          if (HasFatalFailure() || HasFailure())
            return;
        }
      }
      // A copy holds the same records and is independent of its source.
      Table copy;
      copy.assignFrom(table);
      EXPECT_EQ(copy.isDenseForm(), table.isDenseForm());
      expectSame(copy, model, std::string("copy after ") + p.what);
      if (!model.empty()) {
        copy.erase(model.begin()->first);
        EXPECT_NE(table.find(model.begin()->first), nullptr) << "the source kept its record";
      }
    }
  }
  // The run must have gone through every switch it is meant to check.
  EXPECT_GT(toSparse, 0u);
  EXPECT_GT(toDense, 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, IdTableModel, ::testing::Values(1u, 5u, 77u));

// ---- The choice of form -----------------------------------------------------

TEST(IdTableForm, FollowsTheShareOfIdsPresent) {
  Watchdog watchdog(HANG_LIMIT);
  struct Case {
    const char* what;
    std::vector<unsigned int> inserted;
    std::vector<unsigned int> erased;
    bool dense;
  };
  std::vector<unsigned int> first4096, most;
  for (unsigned int i = 0; i < 4096; ++i)
    first4096.push_back(i);
  for (unsigned int i = 300; i < 4096; ++i) // leaves 300 of 4096, above a sixteenth
    most.push_back(i);
  std::vector<unsigned int> belowSixteenth = most;
  for (unsigned int i = 200; i < 300; ++i) // leaves 200 of 4096, below it
    belowSixteenth.push_back(i);
  const Case cases[] = {
      {"empty", {}, {}, true},
      {"ids from 0", {0, 1, 2, 3, 4, 5}, {}, true},
      {"a quarter of the span", {0, 3, 7}, {}, true},
      {"one id far away", {1000000}, {}, false},
      {"below a quarter", {0, 1, 12}, {}, false},
      {"the largest id alone", {LARGEST_ID}, {}, false},
      {"emptied to above a sixteenth", first4096, most, true},
      {"emptied below a sixteenth", first4096, belowSixteenth, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table table;
    Model model;
    for (unsigned int id : c.inserted) {
      table.insert(id) = Slot{id, id, id};
      model[id] = Slot{id, id, id};
    }
    for (unsigned int id : c.erased) {
      table.erase(id);
      model.erase(id);
    }
    EXPECT_EQ(table.isDenseForm(), c.dense);
    expectSame(table, model, c.what);
  }
}

TEST(IdTableForm, FewIdsFarApartTakeLittleMemory) {
  Watchdog watchdog(HANG_LIMIT);
  Table table;
  for (unsigned int i = 0; i < 100; ++i)
    table.insert(LARGEST_ID - i * 40000000u).pos = i;
  EXPECT_FALSE(table.isDenseForm());
  EXPECT_LT(table.memoryBytes(), 16u * 1024u);
  for (unsigned int i = 0; i < 100; ++i)
    ASSERT_EQ(table.find(LARGEST_ID - i * 40000000u)->pos, i);
}

TEST(IdTableForm, ReserveChoosesTheFormTheRecordsWillNeed) {
  Watchdog watchdog(HANG_LIMIT);
  Table table;
  table.insert(5000000).pos = 1; // sparse
  ASSERT_FALSE(table.isDenseForm());
  table.reserve(2000000, 6000000); // a third of the span ahead: dense
  EXPECT_TRUE(table.isDenseForm());
  EXPECT_EQ(table.find(5000000)->pos, 1u);
  EXPECT_EQ(table.find(4999999), nullptr);

  Table empty;
  empty.reserve(10, 1000000); // few records over a wide span: sparse
  EXPECT_FALSE(empty.isDenseForm());
  EXPECT_LT(empty.memoryBytes(), 16u * 1024u);
  empty.insert(999999).pos = 7;
  EXPECT_EQ(empty.find(999999)->pos, 7u);
}

} // namespace
