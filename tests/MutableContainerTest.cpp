// Tests of MutableContainer: the behaviour shared by every element type, the
// conversion thresholds between the dense and the sparse form, a randomized
// comparison with a plain std::map, the value search, the internal-fault
// reports and the all-or-nothing conversions under allocation failure.
#include <yelmora/GraphElements.h>
#include <yelmora/MutableContainer.h>
#include <yelmora/Streams.h>

#include "AllocationBudget.h"
#include "support/Drain.h"
#include "support/ErrorCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

// Every member, used or not, must compile for the element types in use.
template class ymr::MutableContainer<bool>;
template class ymr::MutableContainer<double>;
template class ymr::MutableContainer<unsigned int>;
template class ymr::IteratorVect<double>;
template class ymr::IteratorHash<double>;

namespace ymr {

/// Reads and corrupts the container's private state.
template <typename TYPE>
struct MutableContainerTestAccess {
  using Container = MutableContainer<TYPE>;

  static bool isDense(const Container& c) { return c.state == Container::VECT; }
  static bool isSparse(const Container& c) { return c.state == Container::HASH; }
  static unsigned int minIndex(const Container& c) { return c.minIndex; }
  static unsigned int maxIndex(const Container& c) { return c.maxIndex; }
  /// Number of dense slots or map entries of the storage in use.
  static std::size_t storedSize(const Container& c) {
    return isDense(c) ? c.vData->size() : c.hData->size();
  }
  static const void* storage(const Container& c) {
    return isDense(c) ? static_cast<const void*>(c.vData) : static_cast<const void*>(c.hData);
  }
  static bool compressing(const Container& c) { return c.compressing; }
  static double ratio(const Container& c) { return c.ratio; }

  static void vecttohash(Container& c) { c.vecttohash(); }
  static void hashtovect(Container& c) { c.hashtovect(); }
  static void compress(Container& c, unsigned int min, unsigned int max, unsigned int n) {
    c.compress(min, max, n);
  }

  /// Puts an impossible form into `state`; the storage stays in place, so
  /// that restore() can bring the container back.
  static int corrupt(Container& c) {
    const int old = c.state;
    c.state = static_cast<typename Container::State>(7);
    return old;
  }
  static void restore(Container& c, int state) {
    c.state = static_cast<typename Container::State>(state);
  }
  /// Frees the storage of a container about to be destroyed corrupt, whose
  /// destructor frees nothing.
  static void dropStorage(Container& c) {
    delete c.vData;
    delete c.hData;
    c.vData = nullptr;
    c.hData = nullptr;
  }
};

} // namespace ymr

namespace {

using ymr::INVALID_ID;
using ymr::Iterator;
using ymr::MutableContainer;
using ymr::StoredType;
using ymr::test::drain;
using ymr::test::ErrorCapture;

template <typename TYPE>
using Access = ymr::MutableContainerTestAccess<TYPE>;

/// Two non-default values per element type (equal for bool, which has one).
template <typename TYPE>
struct Sample;
template <>
struct Sample<bool> {
  static bool first() { return true; }
  static bool second() { return true; }
};
template <>
struct Sample<double> {
  static double first() { return 1.5; }
  static double second() { return -2.25; }
};
template <>
struct Sample<unsigned int> {
  static unsigned int first() { return 7; }
  static unsigned int second() { return 9; }
};

/// Both NaN, or equal.
template <typename TYPE>
bool same(TYPE a, TYPE b) {
  return StoredType<TYPE>::equal(a, b) || (a != a && b != b);
}

// ---------------------------------------------------------------------------
// Behaviour shared by every element type.

template <typename TYPE>
class MutableContainerTyped : public ::testing::Test {};
using ElementTypes = ::testing::Types<bool, double, unsigned int>;
struct ElementTypeNames {
  template <typename TYPE>
  static std::string GetName(int) {
    return std::is_same_v<TYPE, bool> ? "bool" : std::is_same_v<TYPE, double> ? "double" : "uint";
  }
};
TYPED_TEST_SUITE(MutableContainerTyped, ElementTypes, ElementTypeNames);

TYPED_TEST(MutableContainerTyped, NewContainerHoldsTheDefaultEverywhere) {
  MutableContainer<TypeParam> c;
  for (unsigned int id : {0u, 1u, 1000u, INVALID_ID - 1, INVALID_ID}) {
    bool notDefault = true;
    EXPECT_EQ(c.get(id), TypeParam());
    EXPECT_EQ(c.get(id, notDefault), TypeParam());
    EXPECT_FALSE(notDefault);
  }
  EXPECT_EQ(c.numberOfNonDefaultValues(), 0u);
  EXPECT_EQ(c.getDefault(), TypeParam());

  // Setting the default on a new container covers nothing.
  c.set(42, TypeParam());
  EXPECT_EQ(Access<TypeParam>::minIndex(c), INVALID_ID);
  EXPECT_EQ(Access<TypeParam>::maxIndex(c), INVALID_ID);
  EXPECT_EQ(c.numberOfNonDefaultValues(), 0u);
  EXPECT_EQ(Access<TypeParam>::storedSize(c), 0u);
}

TYPED_TEST(MutableContainerTyped, FirstValueCoversExactlyItsId) {
  MutableContainer<TypeParam> c;
  c.set(500, Sample<TypeParam>::first());
  EXPECT_TRUE(Access<TypeParam>::isDense(c));
  EXPECT_EQ(Access<TypeParam>::minIndex(c), 500u);
  EXPECT_EQ(Access<TypeParam>::maxIndex(c), 500u);
  EXPECT_EQ(c.numberOfNonDefaultValues(), 1u);
  EXPECT_EQ(c.get(500), Sample<TypeParam>::first());
  EXPECT_TRUE(c.hasNonDefaultValue(500));
  EXPECT_FALSE(c.hasNonDefaultValue(499));
  EXPECT_FALSE(c.hasNonDefaultValue(501));
}

TYPED_TEST(MutableContainerTyped, OverwritingKeepsTheCountInBothForms) {
  for (unsigned int far : {5u, 100000u}) { // dense, then sparse
    MutableContainer<TypeParam> c;
    c.set(0, Sample<TypeParam>::first());
    c.set(far, Sample<TypeParam>::first());
    EXPECT_EQ(Access<TypeParam>::isDense(c), far == 5u);
    c.set(far, Sample<TypeParam>::second());
    c.set(0, Sample<TypeParam>::second());
    EXPECT_EQ(c.numberOfNonDefaultValues(), 2u);
    EXPECT_EQ(c.get(far), Sample<TypeParam>::second());
  }
}

TYPED_TEST(MutableContainerTyped, SetAllFromEitherFormEmptiesTheStorage) {
  for (unsigned int far : {5u, 100000u}) {
    MutableContainer<TypeParam> c;
    c.set(1, Sample<TypeParam>::first());
    c.set(far, Sample<TypeParam>::first());
    c.setAll(Sample<TypeParam>::second());
    EXPECT_TRUE(Access<TypeParam>::isDense(c));
    EXPECT_EQ(Access<TypeParam>::minIndex(c), INVALID_ID);
    EXPECT_EQ(Access<TypeParam>::maxIndex(c), INVALID_ID);
    EXPECT_EQ(Access<TypeParam>::storedSize(c), 0u);
    EXPECT_EQ(c.numberOfNonDefaultValues(), 0u);
    for (unsigned int id : {0u, 1u, far, 7777777u})
      EXPECT_EQ(c.get(id), Sample<TypeParam>::second());
    EXPECT_EQ(c.getDefault(), Sample<TypeParam>::second());
  }
}

TYPED_TEST(MutableContainerTyped, LookupOutsideTheDenseRangeLeavesTheDequeAlone) {
  MutableContainer<TypeParam> c;
  c.set(10, Sample<TypeParam>::first());
  c.set(12, Sample<TypeParam>::first());
  bool notDefault = true;
  EXPECT_EQ(c.get(9), TypeParam());
  EXPECT_EQ(c.get(13, notDefault), TypeParam());
  EXPECT_FALSE(notDefault);
  EXPECT_EQ(c.get(INVALID_ID), TypeParam());
  EXPECT_EQ(Access<TypeParam>::storedSize(c), 3u);
  EXPECT_EQ(Access<TypeParam>::minIndex(c), 10u);
  EXPECT_EQ(Access<TypeParam>::maxIndex(c), 12u);
}

TYPED_TEST(MutableContainerTyped, RatioIsAPositiveFraction) {
  MutableContainer<TypeParam> c;
  EXPECT_GT(Access<TypeParam>::ratio(c), 0.0);
  EXPECT_LT(Access<TypeParam>::ratio(c), 1.0);
}

TEST(MutableContainer, RatiosPerElementType) {
  EXPECT_DOUBLE_EQ(Access<bool>::ratio(MutableContainer<bool>()), 1.0 / 13.0);
  EXPECT_DOUBLE_EQ(Access<double>::ratio(MutableContainer<double>()), 1.0 / 18.0);
  EXPECT_DOUBLE_EQ(Access<unsigned int>::ratio(MutableContainer<unsigned int>()), 1.0 / 15.0);
}

TEST(MutableContainer, AddAccumulates) {
  MutableContainer<double> c;
  c.add(3, 1.5);
  c.add(3, 2.0);
  EXPECT_EQ(c.get(3), 3.5);
  c.add(3, -3.5); // back to the default: a reset
  EXPECT_EQ(c.numberOfNonDefaultValues(), 0u);

  MutableContainer<unsigned int> counts;
  counts.add(8, 2);
  counts.add(8, 3);
  EXPECT_EQ(counts.get(8), 5u);

  MutableContainer<bool> marks; // adding to a bool is a logical or
  marks.add(1, true);
  marks.add(1, false);
  EXPECT_TRUE(marks.get(1));
}

#ifndef NDEBUG
TEST(MutableContainerDeathTest, NoIndexMarkerIsNotAnId) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        MutableContainer<bool> c;
        c.set(INVALID_ID, true);
      },
      "no-index marker");
}
#endif

// ---------------------------------------------------------------------------
// Conversion thresholds. bool: ratio 1/13; double: 1/18.

struct Step {
  unsigned int id;
  bool value;
};

struct ThresholdCase {
  const char* name;
  std::vector<Step> steps;
  bool dense;
  unsigned int minIndex;
  unsigned int maxIndex;
  unsigned int count;
  std::size_t stored; // dense slots or map entries
  friend void PrintTo(const ThresholdCase& c, std::ostream* out) { *out << c.name; }
};

std::vector<Step> range(unsigned int from, unsigned int to, bool value) {
  std::vector<Step> steps;
  for (unsigned int id = from; id <= to; ++id)
    steps.push_back({id, value});
  return steps;
}

std::vector<Step> concat(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (const auto& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

class BoolThresholds : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(BoolThresholds, FormBoundsAndCount) {
  const ThresholdCase& tc = GetParam();
  MutableContainer<bool> c;
  std::set<unsigned int> model;
  for (const Step& step : tc.steps) {
    c.set(step.id, step.value);
    if (step.value)
      model.insert(step.id);
    else
      model.erase(step.id);
  }
  EXPECT_EQ(Access<bool>::isDense(c), tc.dense);
  EXPECT_EQ(Access<bool>::minIndex(c), tc.minIndex);
  EXPECT_EQ(Access<bool>::maxIndex(c), tc.maxIndex);
  EXPECT_EQ(c.numberOfNonDefaultValues(), tc.count);
  EXPECT_EQ(Access<bool>::storedSize(c), tc.stored);
  for (unsigned int id = 0; id <= 200; ++id)
    EXPECT_EQ(c.get(id), model.count(id) == 1) << "id " << id;
}

INSTANTIATE_TEST_SUITE_P(
    MutableContainer, BoolThresholds,
    ::testing::Values(
        // Span 9: never converted, however empty.
        ThresholdCase{"span9", {{0, true}, {9, true}}, true, 0, 9, 2, 10},
        // 1 < 13/13 is false (strict): stays dense. 1 < 14/13: sparse.
        ThresholdCase{"span12", {{0, true}, {12, true}}, true, 0, 12, 2, 13},
        ThresholdCase{"span13", {{0, true}, {13, true}}, false, 0, 13, 2, 2},
        // Converted during the second set; the map holds both ids.
        ThresholdCase{"zeroAndHundred", {{0, true}, {100, true}}, false, 0, 100, 2, 2},
        // Count before the call at most 11 (limit 101/13 * 1.5 = 11.65): sparse.
        ThresholdCase{"sparseUpToEleven", concat({{{0, true}, {100, true}}, range(1, 10, true)}),
                      false, 0, 100, 12, 12},
        // Count 12 before the call: back to dense over [0, 100].
        ThresholdCase{"denseAtTwelve",
                      concat({{{0, true}, {100, true}}, range(1, 10, true), {{50, true}}}), true, 0,
                      100, 13, 101},
        // A reset in the dense form keeps the range and the dense length.
        ThresholdCase{"denseReset", {{0, true}, {5, true}, {5, false}}, true, 0, 5, 1, 6},
        // New ids widen the sparse bounds at either end.
        ThresholdCase{"sparseBoundsGrow",
                      {{100, true}, {200, true}, {300, true}, {20, true}},
                      false,
                      20,
                      300,
                      4,
                      4},
        // A reset in the sparse form removes the key, keeps the bounds.
        ThresholdCase{"sparseReset", {{0, true}, {100, true}, {100, false}}, false, 0, 100, 1, 1},
        // Resets never convert, however many.
        ThresholdCase{"resetsDoNotConvert", concat({range(0, 12, true), range(1, 12, false)}), true,
                      0, 12, 1, 13},
        // The dense form emptied by resets converts to an empty map (bounds
        // INVALID_ID / 0), then the new id sets both bounds.
        ThresholdCase{"emptyConversion",
                      concat({range(0, 5, true), range(0, 5, false), {{100, true}}}), false, 100,
                      100, 1, 1},
        // Back to dense: the new range spans only the keys still held (the
        // sparse bounds [0, 100] were wider), then grows to the new id.
        ThresholdCase{
            "denseRangeShrinksToKeys",
            concat({{{0, true}, {100, true}, {0, false}}, range(89, 99, true), {{88, true}}}), true,
            88, 100, 13, 13}),
    [](const ::testing::TestParamInfo<ThresholdCase>& info) { return info.param.name; });

TEST(MutableContainer, DoubleThresholds) {
  // One value against a span of 18 ids: 1 < 18/18 fails, the form stays dense.
  MutableContainer<double> narrow;
  narrow.set(0, 1.0);
  narrow.set(17, 1.0);
  EXPECT_TRUE(Access<double>::isDense(narrow));

  MutableContainer<double> c;
  c.set(0, 1.0);
  c.set(18, 1.0); // 1 < 19/18
  EXPECT_TRUE(Access<double>::isSparse(c));
  EXPECT_EQ(Access<double>::storedSize(c), 2u);
  // Back to dense over [0, 120] once more than 1.5 * 121/18 = 10.08 values
  // are held before a set.
  c.set(18, 0.0);
  c.set(120, 2.0);
  for (unsigned int id = 1; id <= 9; ++id)
    c.set(id, 3.0);
  EXPECT_TRUE(Access<double>::isSparse(c)) << "10 values before the last set";
  EXPECT_EQ(c.numberOfNonDefaultValues(), 11u);
  c.set(10, 3.0);
  EXPECT_TRUE(Access<double>::isDense(c));
  EXPECT_EQ(Access<double>::minIndex(c), 0u);
  EXPECT_EQ(Access<double>::maxIndex(c), 120u);
  EXPECT_EQ(Access<double>::storedSize(c), 121u);
  EXPECT_EQ(c.numberOfNonDefaultValues(), 12u);
}

TEST(MutableContainer, NaNIsANonDefaultValue) {
  MutableContainer<double> c;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  c.set(4, nan);
  bool notDefault = false;
  EXPECT_TRUE(std::isnan(c.get(4, notDefault)));
  EXPECT_TRUE(notDefault);
  EXPECT_EQ(c.numberOfNonDefaultValues(), 1u);
  c.set(4, nan); // overwriting NaN with NaN: still one value
  EXPECT_EQ(c.numberOfNonDefaultValues(), 1u);
  c.set(4, 0.0);
  EXPECT_EQ(c.numberOfNonDefaultValues(), 0u);
}

// -0.0 == 0.0, yet a stored negative zero is a value of its own: otherwise it
// would come back as +0.0 and lose its sign in every text and byte form.
TEST(MutableContainer, NegativeZeroIsKeptBesideAZeroDefault) {
  for (unsigned int far : {5u, 100000u}) { // dense, then sparse
    MutableContainer<double> c;
    c.set(0, 1.0);
    c.set(far, -0.0);
    bool notDefault = false;
    EXPECT_TRUE(std::signbit(c.get(far, notDefault))) << far;
    EXPECT_TRUE(notDefault);
    EXPECT_EQ(c.numberOfNonDefaultValues(), 2u);
    const std::vector<unsigned int> nonDefault = drain(c.findAll(0.0, false));
    EXPECT_EQ(std::set<unsigned int>(nonDefault.begin(), nonDefault.end()),
              (std::set<unsigned int>{0, far}));
    EXPECT_EQ(drain(c.findAll(-0.0, true)), (std::vector<unsigned int>{far}));
    c.set(far, 0.0);
    EXPECT_FALSE(std::signbit(c.get(far)));
    EXPECT_EQ(c.numberOfNonDefaultValues(), 1u);
  }
}

TEST(MutableContainer, NaNDefaultCanBeSetResetAndCounted) {
  // With a NaN default the filler slots are NaN too; they must not count,
  // and storing NaN must reset the id, in both forms.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (unsigned int far : {8u, 100000u}) {
    MutableContainer<double> c;
    c.setAll(nan);
    c.set(3, 1.0);
    c.set(far, 2.0);
    EXPECT_EQ(Access<double>::isDense(c), far == 8u);
    EXPECT_EQ(c.numberOfNonDefaultValues(), 2u);
    EXPECT_FALSE(c.hasNonDefaultValue(5));
    EXPECT_TRUE(std::isnan(c.get(5)));
    c.set(far, nan);
    EXPECT_EQ(c.numberOfNonDefaultValues(), 1u);
    EXPECT_FALSE(c.hasNonDefaultValue(far));
    EXPECT_TRUE(c.hasNonDefaultValue(3));
    EXPECT_EQ(drain(c.findAll(nan, true)), std::vector<unsigned int>{});
    // The non-default listing agrees with the count: the NaN filler slots of
    // the dense range hold the default and are not listed.
    EXPECT_EQ(drain(c.findAll(nan, false)), std::vector<unsigned int>{3});
  }
}

// ---------------------------------------------------------------------------
// Randomized comparison with a std::map of the non-default ids.

/// Values for the randomized comparison: non-default ones (NaN included for
/// double) and a non-NaN value to search for or to install as the default.
template <typename TYPE>
struct RandomValues;
template <>
struct RandomValues<bool> {
  static bool nonDefault(std::mt19937&, bool def) { return !def; }
  static bool probe(std::mt19937&, bool def) { return !def; }
};
template <>
struct RandomValues<double> {
  static double nonDefault(std::mt19937& rng, double def) {
    static const double pool[] = {
        1.5, -2.0, 3.25, 0.0, 1e300, -0.0, std::numeric_limits<double>::quiet_NaN()};
    for (;;) {
      const double v = pool[rng() % (sizeof(pool) / sizeof(pool[0]))];
      if (!same(v, def))
        return v;
    }
  }
  static double probe(std::mt19937& rng, double def) {
    static const double pool[] = {1.5, -2.0, 3.25, 0.0};
    const double v = pool[rng() % 4];
    return v == def ? 1e300 : v;
  }
};
template <>
struct RandomValues<unsigned int> {
  static unsigned int nonDefault(std::mt19937& rng, unsigned int def) {
    return def + 1 + static_cast<unsigned int>(rng() % 4);
  }
  static unsigned int probe(std::mt19937& rng, unsigned int def) { return nonDefault(rng, def); }
};

template <typename TYPE>
class MutableContainerRandom : public ::testing::Test {};
TYPED_TEST_SUITE(MutableContainerRandom, ElementTypes, ElementTypeNames);

std::vector<unsigned int> sorted(std::vector<unsigned int> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

/// Empty when `c` agrees with the model, else what differs first.
template <typename TYPE>
std::string differences(const MutableContainer<TYPE>& c, const std::map<unsigned int, TYPE>& model,
                        TYPE def, const std::vector<unsigned int>& probes, TYPE probe) {
  std::ostringstream out;
  if (c.numberOfNonDefaultValues() != model.size())
    out << "count " << c.numberOfNonDefaultValues() << " instead of " << model.size() << "; ";
  for (const auto& [id, value] : model) {
    bool notDefault = false;
    const TYPE read = c.get(id, notDefault);
    if (!same(c.get(id), value) || !same(read, value) || !notDefault) {
      out << "id " << id << " lost its value; ";
      break;
    }
  }
  for (unsigned int id : probes) {
    bool notDefault = true;
    const TYPE read = c.get(id, notDefault);
    if (model.count(id) == 0 && (!same(c.get(id), def) || !same(read, def) || notDefault)) {
      out << "id " << id << " should hold the default; ";
      break;
    }
  }

  // Non-default ids: the same ones in both forms, ascending in the dense one.
  std::vector<unsigned int> found = drain(c.findAll(def, false));
  if (Access<TYPE>::isDense(c) && !std::is_sorted(found.begin(), found.end()))
    out << "dense findAll not ascending; ";
  std::vector<unsigned int> expected;
  for (const auto& entry : model)
    expected.push_back(entry.first);
  if (sorted(found) != expected)
    out << "findAll(default, false) differs from the model; ";
  if (c.findAll(def, true) != nullptr)
    out << "findAll(default, true) is not null; ";

  // A non-default value: the ids holding it do not depend on the form; the
  // ids not holding it include the default ids of the dense range.
  std::vector<unsigned int> holding;
  std::vector<unsigned int> notHolding;
  for (const auto& [id, value] : model)
    (StoredType<TYPE>::equal(value, probe) ? holding : notHolding).push_back(id);
  if (Access<TYPE>::isDense(c) && Access<TYPE>::maxIndex(c) != INVALID_ID) {
    notHolding.clear();
    for (unsigned int id = Access<TYPE>::minIndex(c); id <= Access<TYPE>::maxIndex(c); ++id) {
      const auto entry = model.find(id);
      if (entry == model.end() || !StoredType<TYPE>::equal(entry->second, probe))
        notHolding.push_back(id);
    }
  }
  if (sorted(drain(c.findAll(probe, true))) != holding)
    out << "findAll(v, true) differs; ";
  if (sorted(drain(c.findAll(probe, false))) != notHolding)
    out << "findAll(v, false) differs; ";
  return out.str();
}

TYPED_TEST(MutableContainerRandom, AgreesWithMapModelThroughBothForms) {
  using T = TypeParam;
  constexpr unsigned int UNIVERSE = 600; // ids of the fill and thin phases
  constexpr int CYCLE = 600;
  for (unsigned int seed : {1u, 2u, 17u, 2024u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    MutableContainer<T> c;
    std::map<unsigned int, T> model;
    T def = T();
    int toSparse = 0;
    int toDense = 0;
    std::vector<unsigned int> probes;

    for (int step = 0; step < 3 * CYCLE; ++step) {
      // Each cycle: fill (mostly non-default values: toward dense), thin
      // (mostly resets of stored ids: a later value converts to sparse),
      // then a mixed phase with rare ids near the top of the id space, and
      // a setAll to close the cycle.
      const int at = step % CYCLE;
      const bool wasDense = Access<T>::isDense(c);
      bool viaSetAll = false;
      unsigned int id = static_cast<unsigned int>(rng() % (UNIVERSE + 1));
      const unsigned int roll = static_cast<unsigned int>(rng() % 100);
      if (at == CYCLE - 1) {
        def = RandomValues<T>::probe(rng, def);
        c.setAll(def);
        model.clear();
        viaSetAll = true;
      } else {
        bool reset;
        if (at < 250) {
          reset = roll < 10;
        } else if (at < 500) {
          reset = roll < 85;
          if (reset && !model.empty() && roll < 75) {
            auto victim = model.begin();
            std::advance(victim, rng() % model.size());
            id = victim->first;
          }
        } else {
          reset = roll < 40;
          if (roll >= 95)
            id = INVALID_ID - 1 - static_cast<unsigned int>(rng() % 3);
        }
        const T value = reset ? def : RandomValues<T>::nonDefault(rng, def);
        c.set(id, value);
        if (reset)
          model.erase(id);
        else
          model[id] = value;
      }
      probes.push_back(id);
      probes.push_back(id + 1);
      if (probes.size() > 40)
        probes.erase(probes.begin(), probes.begin() + 2);

      const bool dense = Access<T>::isDense(c);
      ASSERT_TRUE(dense || Access<T>::isSparse(c));
      ASSERT_FALSE(Access<T>::compressing(c));
      toSparse += wasDense && !dense;
      toDense += !wasDense && dense && !viaSetAll;
      const std::string diff = differences(c, model, def, probes, RandomValues<T>::probe(rng, def));
      ASSERT_EQ(diff, "") << "step " << step << (dense ? " (dense)" : " (sparse)");
    }
    EXPECT_GT(toSparse, 0) << "the seed never drove the container to the sparse form";
    EXPECT_GT(toDense, 0) << "the seed never drove the container back to the dense form";
  }
}

// A large sparse form that turns dense, as a result property's does: a few
// values scattered over the whole id range, then ascending runs of values
// with gaps and resets, so that the map has grown many times over when it
// gives way; checked against the model at every change of form and at the
// end.
TYPED_TEST(MutableContainerRandom, AgreesWithMapModelWhenALargeMapTurnsDense) {
  using T = TypeParam;
  constexpr unsigned int SPAN = 20000;
  for (unsigned int seed : {3u, 99u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    MutableContainer<T> c;
    std::map<unsigned int, T> model;
    const T def = T();
    std::vector<unsigned int> probes;
    auto set = [&](unsigned int id, const T& value) {
      const bool wasDense = Access<T>::isDense(c);
      c.set(id, value);
      if (StoredType<T>::equal(value, def))
        model.erase(id);
      else
        model[id] = value;
      probes.push_back(id + 1);
      if (wasDense != Access<T>::isDense(c)) {
        ASSERT_EQ(differences(c, model, def, probes, RandomValues<T>::probe(rng, def)), "")
            << "after id " << id;
      }
    };
    int conversions = 0;
    for (int k = 0; k < 20; ++k)
      set(static_cast<unsigned int>(rng() % SPAN), RandomValues<T>::nonDefault(rng, def));
    for (unsigned int id = static_cast<unsigned int>(rng() % 50); id < SPAN;
         id += 1 + static_cast<unsigned int>(rng() % 3)) {
      const bool wasDense = Access<T>::isDense(c);
      set(id, rng() % 10 == 0 ? def : RandomValues<T>::nonDefault(rng, def));
      conversions += wasDense != Access<T>::isDense(c);
    }
    EXPECT_TRUE(Access<T>::isDense(c));
    EXPECT_GE(conversions, 1) << "the runs never turned the map dense";
    ASSERT_EQ(differences(c, model, def, probes, RandomValues<T>::probe(rng, def)), "");
  }
}

// ---------------------------------------------------------------------------
// Value search.

/// Dense and sparse containers with non-default values at 3 and 7, and at
/// 100003 in the sparse one to force the form.
class ValueSearch : public ::testing::Test {
protected:
  void SetUp() override {
    dense.set(3, 2.5);
    dense.set(7, 4.0);
    sparse.set(3, 2.5);
    sparse.set(7, 4.0);
    sparse.set(100003, 2.5);
    ASSERT_TRUE(Access<double>::isDense(dense));
    ASSERT_TRUE(Access<double>::isSparse(sparse));
  }
  MutableContainer<double> dense;
  MutableContainer<double> sparse;
};

TEST_F(ValueSearch, EmptyContainerYieldsNothing) {
  MutableContainer<double> empty;
  Iterator<unsigned int>* it = empty.findAll(0.0, false);
  ASSERT_NE(it, nullptr);
  EXPECT_FALSE(it->hasNext());
  delete it;
}

TEST_F(ValueSearch, DenseYieldsNonDefaultIdsAscending) {
  dense.set(5, 1.0);
  dense.set(5, 0.0); // default again in the middle of the range
  EXPECT_EQ(drain(dense.findAll(0.0, false)), (std::vector<unsigned int>{3, 7}));
  EXPECT_EQ(drain(dense.findAll(2.5, true)), (std::vector<unsigned int>{3}));
  // Every covered id except 7, default-valued ones included.
  EXPECT_EQ(drain(dense.findAll(4.0, false)), (std::vector<unsigned int>{3, 4, 5, 6}));
}

TEST_F(ValueSearch, SparseYieldsStoredIdsOnly) {
  const std::vector<unsigned int> all = drain(sparse.findAll(0.0, false));
  EXPECT_EQ(std::set<unsigned int>(all.begin(), all.end()), (std::set<unsigned int>{3, 7, 100003}));
  EXPECT_EQ(all.size(), 3u);
  const std::vector<unsigned int> other = drain(sparse.findAll(4.0, false));
  EXPECT_EQ(std::set<unsigned int>(other.begin(), other.end()),
            (std::set<unsigned int>{3, 100003}));
  const std::vector<unsigned int> equal = drain(sparse.findAll(2.5, true));
  EXPECT_EQ(std::set<unsigned int>(equal.begin(), equal.end()),
            (std::set<unsigned int>{3, 100003}));
}

TEST_F(ValueSearch, DefaultWithEqualIsNullInBothForms) {
  EXPECT_EQ(dense.findAll(0.0, true), nullptr);
  EXPECT_EQ(sparse.findAll(0.0, true), nullptr);
  EXPECT_EQ(drain(dense.findAll(9.0, true)), std::vector<unsigned int>{});
  EXPECT_EQ(drain(sparse.findAll(9.0, true)), std::vector<unsigned int>{});
}

TEST_F(ValueSearch, FirstIdOfTheRangeIsFound) {
  Iterator<unsigned int>* it = dense.findAll(2.5, true);
  ASSERT_TRUE(it->hasNext());
  EXPECT_EQ(it->next(), 3u);
  EXPECT_FALSE(it->hasNext());
  delete it;
}

TEST_F(ValueSearch, NextValueAgreesWithNext) {
  for (MutableContainer<double>* c : {&dense, &sparse}) {
    const std::vector<unsigned int> ids = drain(c->findAll(0.0, false));
    std::unique_ptr<ymr::IteratorValue> it(
        static_cast<ymr::IteratorValue*>(c->findAll(0.0, false)));
    ymr::TypedValueContainer<double> holder;
    std::vector<unsigned int> viaValue;
    while (it->hasNext()) {
      const unsigned int id = it->nextValue(holder);
      viaValue.push_back(id);
      EXPECT_EQ(holder.value, c->get(id)) << "id " << id;
    }
    EXPECT_EQ(viaValue, ids);
  }
}

TEST_F(ValueSearch, NaNMatchesNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  dense.set(4, nan);
  sparse.set(4, nan);
  EXPECT_EQ(drain(dense.findAll(nan, true)), std::vector<unsigned int>{});
  EXPECT_EQ(drain(sparse.findAll(nan, true)), std::vector<unsigned int>{});
  // Every candidate: each covered slot, each stored entry.
  EXPECT_EQ(drain(dense.findAll(nan, false)), (std::vector<unsigned int>{3, 4, 5, 6, 7}));
  const std::vector<unsigned int> all = drain(sparse.findAll(nan, false));
  EXPECT_EQ(std::set<unsigned int>(all.begin(), all.end()),
            (std::set<unsigned int>{3, 4, 7, 100003}));
}

// ---------------------------------------------------------------------------
// Internal-fault reports for an impossible storage form.

template <typename TYPE>
struct FaultTexts;
template <>
struct FaultTexts<bool> {
  static constexpr const char* NAME = "bool";
};
template <>
struct FaultTexts<double> {
  static constexpr const char* NAME = "double";
};
template <>
struct FaultTexts<unsigned int> {
  static constexpr const char* NAME = "unsigned int";
};

template <typename TYPE>
class InternalFault : public ::testing::Test {
protected:
  static std::string with(const std::string& signature) {
    return signature + " [with TYPE = " + FaultTexts<TYPE>::NAME + "]" +
           "unexpected state value (serious bug)\n";
  }
  static std::string withReturned(const std::string& signature, const char* returned) {
    const std::string type = FaultTexts<TYPE>::NAME;
    return signature + " [with TYPE = " + type + "; typename ymr::StoredType<TYPE>::" + returned +
           " = " + type + "]unexpected state value (serious bug)\n";
  }
};
TYPED_TEST_SUITE(InternalFault, ElementTypes, ElementTypeNames);

TYPED_TEST(InternalFault, EachOperationReportsItsSignatureAndDoesNoHarm) {
  using T = TypeParam;
  using Fault = InternalFault<T>;
  const T value = Sample<T>::first();
  for (unsigned int far : {2u, 100000u}) { // corrupt a dense, then a sparse container
    MutableContainer<T> c;
    c.set(0, value);
    c.set(far, value);
    const int state = Access<T>::corrupt(c);
    {
      ErrorCapture capture;
      EXPECT_EQ(c.get(0), T());
      EXPECT_EQ(capture.str(), Fault::withReturned("typename ymr::StoredType<TYPE>::"
                                                   "ReturnedConstValue "
                                                   "ymr::MutableContainer<TYPE>::get(unsigned "
                                                   "int) const",
                                                   "ReturnedConstValue"));
    }
    {
      ErrorCapture capture;
      bool notDefault = true;
      EXPECT_EQ(c.get(0, notDefault), T());
      EXPECT_FALSE(notDefault);
      EXPECT_EQ(capture.str(), Fault::withReturned("typename ymr::StoredType<TYPE>::ReturnedValue "
                                                   "ymr::MutableContainer<TYPE>::get(unsigned "
                                                   "int, bool&) const",
                                                   "ReturnedValue"));
    }
    {
      ErrorCapture capture;
      c.set(1, T()); // a reset does not run the compaction check
      EXPECT_EQ(capture.str(),
                Fault::with("void ymr::MutableContainer<TYPE>::set(unsigned int, const TYPE&)"));
    }
    {
      ErrorCapture capture;
      Access<T>::compress(c, 0, 1000, 0);
      EXPECT_EQ(capture.str(),
                Fault::with("void ymr::MutableContainer<TYPE>::compress(unsigned int, unsigned "
                            "int, unsigned int)"));
    }
    {
      // A non-default set over a wide range reports the check, then itself.
      ErrorCapture capture;
      c.set(5000, value);
      EXPECT_EQ(capture.str(),
                Fault::with("void ymr::MutableContainer<TYPE>::compress(unsigned int, unsigned "
                            "int, unsigned int)") +
                    Fault::with("void ymr::MutableContainer<TYPE>::set(unsigned int, const "
                                "TYPE&)"));
    }
    {
      ErrorCapture capture;
      EXPECT_EQ(c.findAll(T(), false), nullptr);
      EXPECT_EQ(capture.str(),
                Fault::with("ymr::IteratorValue* ymr::MutableContainer<TYPE>::findAllValues(const "
                            "TYPE&, bool) const"));
    }
    // Nothing was stored or lost by the failed operations.
    Access<T>::restore(c, state);
    EXPECT_EQ(c.numberOfNonDefaultValues(), 2u);
    EXPECT_EQ(c.get(far), value);
    EXPECT_EQ(c.get(5000), T());

    {
      // setAll still installs the new default and the dense form.
      MutableContainer<T> d;
      d.set(3, value);
      Access<T>::corrupt(d);
      ErrorCapture capture;
      d.setAll(value);
      EXPECT_EQ(capture.str(),
                Fault::with("void ymr::MutableContainer<TYPE>::setAll(const TYPE&)"));
      EXPECT_TRUE(Access<T>::isDense(d));
      EXPECT_EQ(d.get(12345), value);
      EXPECT_EQ(d.numberOfNonDefaultValues(), 0u);
      d.set(4, T());
      EXPECT_EQ(d.numberOfNonDefaultValues(), 1u);
      EXPECT_EQ(d.get(4), T());
    }
    {
      auto doomed = std::make_unique<MutableContainer<T>>();
      doomed->set(3, value);
      Access<T>::dropStorage(*doomed);
      Access<T>::corrupt(*doomed);
      ErrorCapture capture;
      doomed.reset();
      EXPECT_EQ(capture.str(), Fault::with("ymr::MutableContainer<TYPE>::~MutableContainer()"));
    }
  }
}

// ---------------------------------------------------------------------------
// Allocation failure in the middle of a conversion.

/// A value whose every copy draws from a budget and throws std::bad_alloc
/// when it is spent, standing in for an allocation that fails part-way.
struct Fragile {
  static long budget; // negative: unlimited

  int v = 0;
  Fragile() = default;
  explicit Fragile(int v) : v(v) {}
  Fragile(const Fragile& other) : v(other.v) { spend(); }
  Fragile& operator=(const Fragile& other) {
    spend();
    v = other.v;
    return *this;
  }
  ~Fragile() = default;
  bool operator==(const Fragile& other) const { return v == other.v; }

  static void spend() {
    if (budget == 0)
      throw std::bad_alloc();
    if (budget > 0)
      --budget;
  }
};
long Fragile::budget = -1;

/// Everything observable about a container, and where its storage lives.
struct Snapshot {
  bool dense;
  unsigned int minIndex;
  unsigned int maxIndex;
  unsigned int count;
  std::size_t stored;
  const void* storage;
  std::vector<int> values; // ids 0..299

  explicit Snapshot(const MutableContainer<Fragile>& c)
      : dense(Access<Fragile>::isDense(c)), minIndex(Access<Fragile>::minIndex(c)),
        maxIndex(Access<Fragile>::maxIndex(c)), count(c.numberOfNonDefaultValues()),
        stored(Access<Fragile>::storedSize(c)), storage(Access<Fragile>::storage(c)) {
    for (unsigned int id = 0; id < 300; ++id)
      values.push_back(c.get(id).v);
  }
  bool operator==(const Snapshot& o) const {
    return dense == o.dense && minIndex == o.minIndex && maxIndex == o.maxIndex &&
           count == o.count && stored == o.stored && storage == o.storage && values == o.values;
  }
};

class AllocationFailure : public ::testing::Test {
protected:
  void TearDown() override { Fragile::budget = -1; }

  /// Runs `operation` with a budget of 0, 1, 2, ... copies until it
  /// succeeds; every failed run must leave `c` exactly as it was. Returns how
  /// many runs failed.
  template <typename Operation>
  static int failEverywhere(MutableContainer<Fragile>& c, Operation operation) {
    int failures = 0;
    for (long budget = 0;; ++budget) {
      const Snapshot before(c);
      Fragile::budget = budget;
      try {
        operation();
        Fragile::budget = -1;
        return failures;
      } catch (const std::bad_alloc&) {
        Fragile::budget = -1;
        ++failures;
        EXPECT_TRUE(Snapshot(c) == before) << "changed by a failure after " << budget << " copies";
        EXPECT_FALSE(Access<Fragile>::compressing(c));
      }
    }
  }
};

TEST_F(AllocationFailure, DenseToSparseIsAllOrNothing) {
  MutableContainer<Fragile> c;
  for (unsigned int id = 0; id < 40; id += 3)
    c.set(id, Fragile(static_cast<int>(id) + 1));
  ASSERT_TRUE(Access<Fragile>::isDense(c));
  const int failures = failEverywhere(c, [&] { Access<Fragile>::vecttohash(c); });
  EXPECT_GE(failures, 14); // one per stored value at least
  EXPECT_TRUE(Access<Fragile>::isSparse(c));
  EXPECT_EQ(c.numberOfNonDefaultValues(), 14u);
  EXPECT_EQ(c.get(39).v, 40);
}

TEST_F(AllocationFailure, SparseToDenseIsAllOrNothing) {
  MutableContainer<Fragile> c;
  c.set(0, Fragile(1));
  c.set(250, Fragile(2));
  ASSERT_TRUE(Access<Fragile>::isSparse(c));
  for (unsigned int id = 100; id < 110; ++id)
    c.set(id, Fragile(static_cast<int>(id)));
  ASSERT_TRUE(Access<Fragile>::isSparse(c));
  const int failures = failEverywhere(c, [&] { Access<Fragile>::hashtovect(c); });
  EXPECT_GE(failures, 12);
  EXPECT_TRUE(Access<Fragile>::isDense(c));
  EXPECT_EQ(Access<Fragile>::storedSize(c), 251u);
  EXPECT_EQ(c.get(105).v, 105);
}

TEST_F(AllocationFailure, SetThatConvertsKeepsEveryValueOnFailure) {
  // The conversion either completes or leaves the container as it was; a
  // failure while storing after a completed conversion leaves the values.
  MutableContainer<Fragile> c;
  for (unsigned int id = 0; id < 12; ++id)
    c.set(id, Fragile(static_cast<int>(id) + 1));
  for (long budget = 0;; ++budget) {
    std::vector<int> before;
    for (unsigned int id = 0; id < 300; ++id)
      before.push_back(c.get(id).v);
    Fragile::budget = budget;
    try {
      c.set(290, Fragile(7)); // far enough to make the dense form too empty
      Fragile::budget = -1;
      break;
    } catch (const std::bad_alloc&) {
      Fragile::budget = -1;
      std::vector<int> after;
      for (unsigned int id = 0; id < 300; ++id)
        after.push_back(c.get(id).v);
      EXPECT_EQ(after, before);
      EXPECT_EQ(c.numberOfNonDefaultValues(), 12u);
      EXPECT_FALSE(Access<Fragile>::compressing(c));
    }
  }
  EXPECT_TRUE(Access<Fragile>::isSparse(c));
  EXPECT_EQ(c.get(290).v, 7);
  EXPECT_EQ(c.numberOfNonDefaultValues(), 13u);
}

TEST_F(AllocationFailure, RealAllocationFailuresInConversionsChangeNothing) {
  // Every allocation of a conversion (the new dense storage, or the sparse form's
  // table and whatever else it takes) fails in turn; the double container
  // must come out unchanged.
  MutableContainer<double> c;
  for (unsigned int id = 0; id < 60; id += 4)
    c.set(id, id + 0.5);
  for (int round = 0; round < 2; ++round) { // dense to sparse, then back
    int failures = 0;
    for (long allowed = 0;; ++allowed) {
      const bool dense = Access<double>::isDense(c);
      const void* storage = Access<double>::storage(c);
      const unsigned int low = Access<double>::minIndex(c);
      const unsigned int high = Access<double>::maxIndex(c);
      const std::size_t stored = Access<double>::storedSize(c);
      try {
        allocation::Budget budget(allowed);
        if (dense)
          Access<double>::vecttohash(c);
        else
          Access<double>::hashtovect(c);
        break;
      } catch (const std::bad_alloc&) {
        ++failures;
      }
      ASSERT_EQ(Access<double>::isDense(c), dense);
      ASSERT_EQ(Access<double>::storage(c), storage);
      ASSERT_EQ(Access<double>::minIndex(c), low);
      ASSERT_EQ(Access<double>::maxIndex(c), high);
      ASSERT_EQ(Access<double>::storedSize(c), stored);
      ASSERT_EQ(c.numberOfNonDefaultValues(), 15u);
      for (unsigned int id = 0; id < 60; ++id)
        ASSERT_EQ(c.get(id), id % 4 == 0 ? id + 0.5 : 0.0) << "id " << id;
    }
    // At least the new storage itself was refused once.
    EXPECT_GE(failures, 1) << "round " << round;
    EXPECT_EQ(Access<double>::isDense(c), round == 1);
  }
  EXPECT_EQ(c.get(56), 56.5);
}

} // namespace
