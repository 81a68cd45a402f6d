// Text and raw byte forms of real values: DoubleType's conversions and the
// property operations built on them, through DoubleProperty and through a
// store that overrides no setter.
#include <yelmora/DoubleProperty.h>
#include <yelmora/PropertyTypes.h>

#include "PropertyTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace ymr;
using ymr::test::PropertyStoreNames;
using ymr::test::PropertyStoreTypes;
using ymr::test::RecordingListener;

namespace {

const double INF = std::numeric_limits<double>::infinity();
// NaN compares unequal to everything, itself included, so the tests below cannot look for it with
// EXPECT_EQ; they use std::isnan with std::signbit, or compare bit patterns.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Equality of doubles is too weak for the raw byte tests: +0 and -0 compare equal, and a NaN does
// not equal a copy of itself. Comparing the integers returned here sees the sign and the payload.
// The copy through memcpy is the defined way to read the bytes, which a pointer cast is not.
uint64_t bitsOf(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

double fromBits(uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// ---- Text form --------------------------------------------------------------

struct TextCase {
  double value;
  const char* text;
};

// Shared by the direct conversion test and the property test, so both demand the same text. Six
// significant digits are kept: 1234567 has seven, so it is rounded to 1.23457 and written with
// exponent 6. The negated zero and NaN differ from the plain ones in the sign bit alone, and the
// text must still show it.
const TextCase TEXT_CASES[] = {
    {0.5, "0.5"},
    {3.0, "3"},
    {-2.5, "-2.5"},
    {1.0 / 3.0, "0.333333"},
    {123456.0, "123456"}, // exponent 5: the last one in fixed notation
    {1234567.0, "1.23457e+06"},
    {1000000.0, "1e+06"},
    {0.0001, "0.0001"}, // exponent -4: the last one in fixed notation
    {0.00001, "1e-05"},
    {-0.0, "-0"},
    {INF, "inf"},
    {-INF, "-inf"},
    {NaN, "nan"},
    {-NaN, "-nan"},
};

TEST(DoubleTextForm, WritesSixSignificantDigitsInGeneralNotation) {
  for (const TextCase& c : TEXT_CASES) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DoubleType::toString(c.value), c.text);
  }
}

template <typename Store>
class PropertyTextForm : public ::testing::Test {};
TYPED_TEST_SUITE(PropertyTextForm, PropertyStoreTypes, PropertyStoreNames);

TYPED_TEST(PropertyTextForm, ValuesAndDefaultsReadInTheTextForm) {
  for (const TextCase& c : TEXT_CASES) {
    SCOPED_TRACE(c.text);
    // A property is built anew for each case, so no value or default is left from the case before.
    // It has no graph; node 4 and edge 9 are plain ids.
    TypeParam prop(nullptr, "p");
    // A default apart from the value: -0 against a +0 default is the default.
    prop.setAllNodeValue(7.0);
    prop.setAllEdgeValue(7.0);
    prop.setNodeValue(node(4), c.value);
    prop.setEdgeValue(edge(9), c.value);
    EXPECT_EQ(prop.getNodeStringValue(node(4)), c.text);
    EXPECT_EQ(prop.getEdgeStringValue(edge(9)), c.text);
    // Setting every value also sets the default, so the same text must now come from the default
    // getters as it did from the stored values above.
    prop.setAllNodeValue(c.value);
    prop.setAllEdgeValue(c.value);
    EXPECT_EQ(prop.getNodeDefaultStringValue(), c.text);
    EXPECT_EQ(prop.getEdgeDefaultStringValue(), c.text);
  }
}

struct ReadCase {
  const char* text;
  bool accepted;
  double value; // meaningful when accepted; NaN cases are checked by sign
};

TEST(DoubleTextForm, ReaderAcceptsNumbersAndRefusesEverythingElse) {
  const ReadCase cases[] = {
      {"12", true, 12},
      {"  \t12", true, 12}, // leading blanks are skipped
      {"12  \n", true, 12}, // trailing blanks are fine
      {"-2.5", true, -2.5},
      {"+2.5", true, 2.5},
      {"1.23457e+06", true, 1234570},
      {"1e-05", true, 1e-05},
      {"-0", true, -0.0},
      {"inf", true, INF},
      {"-inf", true, -INF},
      {"+inf", true, INF},
      {" INF ", true, INF},
      {"nan", true, NaN},
      {"-nan", true, -NaN},
      {"", false, 0},
      {"   ", false, 0},
      {"abc", false, 0},
      {"12abc", false, 0}, // a number followed directly by other text
      {"1.5.2", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"in", false, 0},
      {"infinite", false, 0},
      {"nanx", false, 0},
      {"-x", false, 0},
      {"1,5", false, 0}, // the classic locale's decimal point is '.'
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // The start value matches no row of the table, so a reader that stores something before it
    // refuses the text is caught. For "12abc", storing the leading 12 would turn 77 into 12 and
    // fail the check below.
    double v = 77.0;
    const bool ok = DoubleType::fromString(v, c.text);
    ASSERT_EQ(ok, c.accepted);
    if (!ok) {
      EXPECT_EQ(v, 77.0) << "a refused text must leave the value alone";
    } else if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(v));
      EXPECT_EQ(std::signbit(v), std::signbit(c.value));
    } else {
      EXPECT_EQ(v, c.value);
      // EXPECT_EQ takes -0 and +0 as equal, so the row "-0" needs this separate check of the sign.
      EXPECT_EQ(std::signbit(v), std::signbit(c.value));
    }
  }
}

// Reading from a stream takes one number and leaves the rest, so two numbers parted by a blank
// come out in two calls. The third call finds the stream used up, returns false and leaves the
// stream failed for the caller to see.
TEST(DoubleTextForm, ReaderStopsAfterOneNumberAndHonoursFailedStreams) {
  std::istringstream two("3.5 -4");
  double a = 0, b = 0;
  ASSERT_TRUE(DoubleType::read(two, a));
  ASSERT_TRUE(DoubleType::read(two, b));
  EXPECT_EQ(a, 3.5);
  EXPECT_EQ(b, -4);
  EXPECT_FALSE(DoubleType::read(two, a)) << "nothing left";
  EXPECT_TRUE(two.fail());

  std::istringstream failed("5");
  // The text would parse as 5, but the stream has already failed: the read must refuse it and
  // leave c at 1.
  failed.setstate(std::ios::failbit);
  double c = 1;
  EXPECT_FALSE(DoubleType::read(failed, c));
  EXPECT_EQ(c, 1);
}

// A locale whose decimal point is a comma.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(DoubleTextForm, UsesTheStreamsLocale) {
  // The locale owns the facet and deletes it with its last user, so the bare new needs no matching
  // delete. Just the decimal point is overridden; the rest of the punctuation keeps the defaults
  // of std::numpunct.
  const std::locale comma(std::locale::classic(), new CommaPunct);
  std::istringstream in("2,25");
  in.imbue(comma);
  double v = 0;
  ASSERT_TRUE(DoubleType::read(in, v));
  EXPECT_EQ(v, 2.25);

  // The string forms make their streams with the global locale in force.
  const std::locale previous = std::locale::global(comma);
  const std::string text = DoubleType::toString(2.25);
  double back = 0;
  const bool ok = DoubleType::fromString(back, text);
  // The global locale belongs to the whole process. The results are kept in locals and checked
  // after the old locale is back, because a failing ASSERT returns at once and would leave the
  // comma in force for later tests.
  std::locale::global(previous);
  EXPECT_EQ(text, "2,25");
  ASSERT_TRUE(ok);
  EXPECT_EQ(back, 2.25);
}

TEST(DoubleTextForm, EveryValueRoundTripsToSixSignificantDigits) {
  // The fixed seed gives the same engine output on each run, so a failure can be repeated. The
  // products reach about 1e301 in magnitude at most, well inside the range of double; the limits
  // themselves are put in by hand.
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-300, 300);
  std::vector<double> values = {INF,
                                -INF,
                                0.0,
                                -0.0,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::lowest(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min()};
  for (int i = 0; i < 2000; ++i)
    values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));

  for (double v : values) {
    const std::string text = DoubleType::toString(v);
    SCOPED_TRACE(text);
    double back = 0;
    ASSERT_TRUE(DoubleType::fromString(back, text));
    // The text is stable: writing the value read back gives the same text.
    EXPECT_EQ(DoubleType::toString(back), text);
    EXPECT_EQ(std::signbit(back), std::signbit(v));
    // Rounding to d.ddddd moves the value by at most half of 1e-5, that is 5e-6, against a leading
    // part of at least 1, hence the relative bound. Denormal numbers have too few bits for such a
    // bound to hold; for them and for zeros the checks of text and sign above are what applies.
    if (std::isfinite(v) && std::fabs(v) >= std::numeric_limits<double>::min()) {
      EXPECT_LE(std::fabs(back - v), 5e-6 * std::fabs(v));
    } else if (!std::isfinite(v)) {
      EXPECT_EQ(back, v);
    }
  }

  // NaN has a loop of its own because comparing the value read back with the original would fail
  // even after a perfect round trip.
  for (double nan : {NaN, -NaN}) {
    double back = 0;
    ASSERT_TRUE(DoubleType::fromString(back, DoubleType::toString(nan)));
    EXPECT_TRUE(std::isnan(back));
    EXPECT_EQ(std::signbit(back), std::signbit(nan));
  }
}

// ---- Text setters on a property ---------------------------------------------

template <typename Store>
class PropertyTextSetters : public ::testing::Test {};
TYPED_TEST_SUITE(PropertyTextSetters, PropertyStoreTypes, PropertyStoreNames);

TYPED_TEST(PropertyTextSetters, StoreParsedValueWithNotifications) {
  TypeParam prop(nullptr, "p");
  RecordingListener rec;
  prop.addListener(&rec);

  // 1234567 becomes the text 1.23457e+06 on the way in, so 1234570 is what the property receives.
  ASSERT_TRUE(prop.setNodeStringValue(node(2), DoubleType::toString(1234567.0)));
  EXPECT_EQ(prop.getNodeValue(node(2)), 1234570.0) << "6 significant digits survive";
  ASSERT_TRUE(prop.setEdgeStringValue(edge(3), " -7.5 "));
  EXPECT_EQ(prop.getEdgeValue(edge(3)), -7.5);
  ASSERT_TRUE(prop.setAllNodeStringValue("4"));
  ASSERT_TRUE(prop.setAllEdgeStringValue("inf"));
  EXPECT_EQ(prop.getNodeDefaultValue(), 4.0);
  EXPECT_EQ(prop.getNodeValue(node(2)), 4.0);
  EXPECT_EQ(prop.getEdgeValue(edge(3)), INF);

  using namespace ymr::test;
  // Each setter that succeeds sends one event before and one after the change, in the order of the
  // calls. The events for all elements carry a default-constructed node and edge, and the getters
  // called in between add nothing.
  const std::vector<RecordedEvent> expected = {
      nodeEvent(YMR_BEFORE_SET_NODE_VALUE, 2), nodeEvent(YMR_AFTER_SET_NODE_VALUE, 2),
      edgeEvent(YMR_BEFORE_SET_EDGE_VALUE, 3), edgeEvent(YMR_AFTER_SET_EDGE_VALUE, 3),
      allEvent(YMR_BEFORE_SET_ALL_NODE_VALUE), allEvent(YMR_AFTER_SET_ALL_NODE_VALUE),
      allEvent(YMR_BEFORE_SET_ALL_EDGE_VALUE), allEvent(YMR_AFTER_SET_ALL_EDGE_VALUE),
  };
  EXPECT_EQ(rec.events, expected);
}

TYPED_TEST(PropertyTextSetters, RefusedTextChangesNothingAndSendsNothing) {
  TypeParam prop(nullptr, "p");
  prop.setNodeValue(node(1), 2.0);
  prop.setEdgeValue(edge(1), 3.0);
  RecordingListener rec;
  // Attached after the first values are stored, so their events are not recorded and the list must
  // stay empty.
  prop.addListener(&rec);
  for (const char* bad : {"", "x", "12abc", "--1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(prop.setNodeStringValue(node(1), bad));
    EXPECT_FALSE(prop.setEdgeStringValue(edge(1), bad));
    EXPECT_FALSE(prop.setAllNodeStringValue(bad));
    EXPECT_FALSE(prop.setAllEdgeStringValue(bad));
  }
  EXPECT_TRUE(rec.events.empty());
  EXPECT_EQ(prop.getNodeValue(node(1)), 2.0);
  EXPECT_EQ(prop.getEdgeValue(edge(1)), 3.0);
  EXPECT_EQ(prop.getNodeDefaultValue(), 0.0);
  EXPECT_EQ(prop.getEdgeDefaultValue(), 0.0);
}

// ---- Raw byte form ----------------------------------------------------------

template <typename Store>
class PropertyByteForm : public ::testing::Test {};
TYPED_TEST_SUITE(PropertyByteForm, PropertyStoreTypes, PropertyStoreNames);

const uint64_t AWKWARD_BITS[] = {
    0x0000000000000000ull, // +0
    0x8000000000000000ull, // -0: equal to +0, so only the bytes tell them apart
    0x7ff8000000000000ull, // quiet NaN
    0xfff8000000000001ull, // negative quiet NaN with a payload
    0x7ff0000000000001ull, // signalling NaN: must not be quieted on the way
    0x7ff4deadbeef0042ull, // signalling NaN with a payload
    0x7ff0000000000000ull, // +inf
    0x0000000000000001ull, // smallest denormal
    0x3ff0000000000000ull, // 1
};

TYPED_TEST(PropertyByteForm, ValuesRoundTripBitForBit) {
  // The defaults are set apart from every awkward value: a value that equals
  // the default is the default, whatever its bits (-0 against a +0 default).
  TypeParam source(nullptr, "src");
  source.setAllNodeValue(1.0);
  source.setAllEdgeValue(2.0);
  std::stringstream bytes;
  unsigned int id = 0;
  for (uint64_t bits : AWKWARD_BITS) {
    source.setNodeValue(node(id), fromBits(bits));
    source.setEdgeValue(edge(id), fromBits(bits));
    // The raw form holds no ids and no separators: node and edge values alternate here, and the
    // reading loop below must ask for them in exactly this order. With the nine patterns the
    // stream holds 2 * 9 * 8 = 144 bytes.
    source.writeNodeValue(bytes, node(id));
    source.writeEdgeValue(bytes, edge(id));
    ++id;
  }
  EXPECT_EQ(bytes.str().size(), 2 * id * 8u) << "8 bytes per value, no framing";

  TypeParam target(nullptr, "dst");
  target.setAllNodeValue(1.0);
  target.setAllEdgeValue(2.0);
  RecordingListener rec;
  target.addListener(&rec);
  for (unsigned int i = 0; i < id; ++i) {
    ASSERT_TRUE(target.readNodeValue(bytes, node(i)));
    ASSERT_TRUE(target.readEdgeValue(bytes, edge(i)));
    EXPECT_EQ(bitsOf(target.getNodeValue(node(i))), AWKWARD_BITS[i]) << i;
    EXPECT_EQ(bitsOf(target.getEdgeValue(edge(i))), AWKWARD_BITS[i]) << i;
  }
  EXPECT_TRUE(rec.events.empty()) << "raw reads send no notification";
  EXPECT_EQ(target.nodeValueSize(), 8u);
  EXPECT_EQ(target.edgeValueSize(), 8u);
}

// Against the usual +0 default, -0 compares equal yet must survive both
// forms with its sign: it is stored as a value of its own.
TYPED_TEST(PropertyByteForm, NegativeZeroSurvivesAgainstAZeroDefault) {
  TypeParam source(nullptr, "src");
  source.setNodeValue(node(3), -0.0);
  EXPECT_EQ(source.getNodeStringValue(node(3)), "-0");
  // The count shows that -0 takes a place of its own although it equals the default 0 under ==.
  // The target below receives it once as bytes and once as text, which makes two such nodes.
  EXPECT_EQ(source.numberOfNonDefaultValuatedNodes(nullptr), 1u);
  std::stringstream bytes;
  source.writeNodeValue(bytes, node(3));

  TypeParam target(nullptr, "dst");
  ASSERT_TRUE(target.readNodeValue(bytes, node(3)));
  EXPECT_EQ(bitsOf(target.getNodeValue(node(3))), 0x8000000000000000ull);
  ASSERT_TRUE(target.setNodeStringValue(node(4), "-0"));
  EXPECT_TRUE(std::signbit(target.getNodeValue(node(4))));
  EXPECT_EQ(target.numberOfNonDefaultValuatedNodes(nullptr), 2u);
}

TYPED_TEST(PropertyByteForm, DefaultsRoundTripBitForBit) {
  for (uint64_t bits : AWKWARD_BITS) {
    SCOPED_TRACE(bits);
    TypeParam source(nullptr, "src");
    source.setAllNodeValue(fromBits(bits));
    // The edges take the same pattern with its sign bit flipped, so a reader that mixes up the
    // node and the edge default is caught: for the first pattern the nodes get +0 and the edges
    // -0.
    source.setAllEdgeValue(fromBits(bits ^ 0x8000000000000000ull));
    std::stringstream bytes;
    source.writeNodeDefaultValue(bytes);
    source.writeEdgeDefaultValue(bytes);
    TypeParam target(nullptr, "dst");
    ASSERT_TRUE(target.readNodeDefaultValue(bytes));
    ASSERT_TRUE(target.readEdgeDefaultValue(bytes));
    EXPECT_EQ(bitsOf(target.getNodeDefaultValue()), bits);
    EXPECT_EQ(bitsOf(target.getEdgeDefaultValue()), bits ^ 0x8000000000000000ull);
  }
}

TYPED_TEST(PropertyByteForm, ShortOrFailedStreamsStoreNothing) {
  TypeParam prop(nullptr, "p");
  prop.setAllNodeValue(1.5);
  prop.setNodeValue(node(3), 9.0);

  // The memory image of 42 serves as the raw form, so the test expects values in the byte order of
  // the machine.
  std::string eightBytes(8, '\0');
  const double value = 42.0;
  std::memcpy(&eightBytes[0], &value, 8);

  {
    // One byte short of a value. Each read gets a fresh stream, because the first failure would
    // otherwise be the reason for the second one.
    std::istringstream seven(eightBytes.substr(0, 7));
    EXPECT_FALSE(prop.readNodeValue(seven, node(5)));
    std::istringstream sevenAgain(eightBytes.substr(0, 7));
    EXPECT_FALSE(prop.readNodeDefaultValue(sevenAgain));
  }
  {
    // Here the eight bytes are complete and the state of the stream alone must cause the refusal,
    // so one stream can serve both reads.
    std::istringstream failed(eightBytes);
    failed.setstate(std::ios::failbit);
    EXPECT_FALSE(prop.readNodeValue(failed, node(5)));
    EXPECT_FALSE(prop.readNodeDefaultValue(failed));
  }
  // Nothing moved: the default field and the container agree on 1.5, so
  // writing 1.5 makes node 3 default again and the count drops to 0.
  EXPECT_EQ(prop.getNodeDefaultValue(), 1.5);
  EXPECT_EQ(prop.getNodeValue(node(5)), 1.5);
  EXPECT_EQ(prop.getNodeValue(node(3)), 9.0);
  EXPECT_EQ(prop.numberOfNonDefaultValuatedNodes(), 1u);
  prop.setNodeValue(node(3), 1.5);
  EXPECT_EQ(prop.numberOfNonDefaultValuatedNodes(), 0u);

  // Exactly the last 8 bytes left: the read succeeds and reaching the end is
  // not a failure.
  std::istringstream tail("xyz" + eightBytes);
  tail.ignore(3);
  EXPECT_TRUE(prop.readNodeValue(tail, node(5)));
  EXPECT_EQ(prop.getNodeValue(node(5)), 42.0);
}

TYPED_TEST(PropertyByteForm, ReadingADefaultDropsEveryStoredValue) {
  TypeParam prop(nullptr, "p");
  std::stringstream bytes;
  // The stream holds a value and then a default. Code that loads a property must take the default
  // first, as reading the -1 here throws away the 5 stored for node 7 and the count falls from 1
  // to 0.
  DoubleType::writeb(bytes, 5.0);
  DoubleType::writeb(bytes, -1.0);
  ASSERT_TRUE(prop.readNodeValue(bytes, node(7)));
  EXPECT_EQ(prop.numberOfNonDefaultValuatedNodes(), 1u);
  RecordingListener rec;
  prop.addListener(&rec);
  ASSERT_TRUE(prop.readNodeDefaultValue(bytes));
  EXPECT_EQ(prop.getNodeDefaultValue(), -1.0);
  EXPECT_EQ(prop.getNodeValue(node(7)), -1.0) << "values read earlier are discarded too";
  EXPECT_EQ(prop.numberOfNonDefaultValuatedNodes(), 0u);
  EXPECT_TRUE(rec.events.empty());
}

} // namespace
