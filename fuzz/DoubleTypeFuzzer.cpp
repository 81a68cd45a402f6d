// Fuzzing of the text form of real values: DoubleType::read, fromString and
// toString, and the property's string setters that are built on them.
//
// Checked for every input:
//  - read never touches its target when it fails, and fromString agrees with
//    read on a stream over the same text;
//  - a text that is accepted writes back (toString) to a text that is itself
//    accepted and reads back to the same value up to the 6-significant-digit
//    text form: toString(fromString(toString(v))) == toString(v), NaN only
//    required to come back as a NaN;
//  - the same for the value whose 8 bytes open the input, so that every double
//    (denormals, extremes, NaN payloads) has a text that reads back;
//  - a property's string setter stores exactly what fromString parsed, and
//    leaves the element alone when it refuses the text.
#include <yelmora/DoubleProperty.h>
#include <yelmora/PropertyTypes.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

[[noreturn]] void fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "text form: %s for \"%s\"\n", what, text.c_str());
  std::abort();
}

bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The round trip that a written text must survive.
void checkWrittenText(double v) {
  const std::string text = ymr::DoubleType::toString(v);
  double back = 12345.0;
  if (!ymr::DoubleType::fromString(back, text))
    fail("a text written by toString is refused", text);
  if (std::isnan(v)) {
    if (!std::isnan(back))
      fail("the text of a NaN reads back as a number", text);
    return;
  }
  const std::string again = ymr::DoubleType::toString(back);
  if (again != text)
    fail(("the text reads back to a value written as \"" + again + "\"").c_str(), text);
}

void checkParsedText(const std::string& text) {
  const double sentinel = -7.25;
  double v = sentinel;
  bool accepted = ymr::DoubleType::fromString(v, text);

  // read on a stream of its own must say the same and leave v alone on refusal.
  std::istringstream iss(text);
  double w = sentinel;
  bool readAccepted = ymr::DoubleType::read(iss, w);
  if (readAccepted != accepted)
    fail("read and fromString disagree", text);
  if (!accepted) {
    if (!sameBits(v, sentinel) || !sameBits(w, sentinel))
      fail("a refused text changed the target", text);
    if (!iss.fail())
      fail("read refused a text without setting failbit", text);
    return;
  }
  if (!sameBits(v, w) && !(std::isnan(v) && std::isnan(w)))
    fail("read and fromString parse different values", text);
  checkWrittenText(v);
}

// The setters store what fromString parsed, bit for bit (or the default when
// the parsed value equals it), and a refused text leaves everything alone.
void checkStringSetters(const std::string& text) {
  double parsed = 0.0;
  const bool accepted = ymr::DoubleType::fromString(parsed, text);

  ymr::DoubleProperty prop(nullptr, "fuzzed");
  prop.setAllNodeValue(-3.5);
  prop.setNodeValue(ymr::node(7), 2.25);
  prop.setEdgeValue(ymr::edge(7), 2.25);
  if (prop.setNodeStringValue(ymr::node(7), text) != accepted)
    fail("setNodeStringValue disagrees with fromString", text);
  if (prop.setEdgeStringValue(ymr::edge(7), text) != accepted)
    fail("setEdgeStringValue disagrees with fromString", text);
  // An accepted text is stored bit for bit: a value equal to the default
  // (same sign of zero) reads back as that same default, and -0 is kept.
  const double expectedNode = accepted ? parsed : 2.25;
  const double expectedEdge = accepted ? parsed : 2.25;
  if (!sameBits(prop.getNodeValue(ymr::node(7)), expectedNode))
    fail("setNodeStringValue stored another value", text);
  if (!sameBits(prop.getEdgeValue(ymr::edge(7)), expectedEdge))
    fail("setEdgeStringValue stored another value", text);
  if (accepted && prop.getNodeStringValue(ymr::node(7)) != ymr::DoubleType::toString(expectedNode))
    fail("getNodeStringValue is not the text form of the value", text);

  if (prop.setAllNodeStringValue(text) != accepted)
    fail("setAllNodeStringValue disagrees with fromString", text);
  if (prop.setAllEdgeStringValue(text) != accepted)
    fail("setAllEdgeStringValue disagrees with fromString", text);
  if (accepted) {
    if (!sameBits(prop.getNodeDefaultValue(), parsed) ||
        !sameBits(prop.getNodeValue(ymr::node(7)), parsed) ||
        !sameBits(prop.getEdgeDefaultValue(), parsed))
      fail("setAll*StringValue did not install the parsed value", text);
    if (prop.numberOfNonDefaultValuatedNodes(nullptr) != 0)
      fail("setAllNodeStringValue left node values behind", text);
    if (prop.getNodeDefaultStringValue() != ymr::DoubleType::toString(parsed))
      fail("getNodeDefaultStringValue is not the text form of the default", text);
  } else if (!sameBits(prop.getNodeDefaultValue(), -3.5) ||
             !sameBits(prop.getNodeValue(ymr::node(7)), 2.25)) {
    fail("a refused text changed the property", text);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  checkParsedText(text);
  if (size >= sizeof(double)) {
    double v;
    std::memcpy(&v, data, sizeof v);
    checkWrittenText(v);
  }
  checkStringSetters(text);
  return 0;
}
