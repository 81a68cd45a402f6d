// The stream's default formatting of a double is printf's "%.6g", which
// std::to_chars reproduces with the general format and precision 6; a test
// compares the two over many values, the awkward ones included.
#include <yelmora/io/ValueText.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace ymr::io {

std::size_t formatValue(double v, char* out) {
  if (std::isnan(v)) {
    // The stream keeps the sign bit of a NaN.
    const char* text = std::signbit(v) ? "-nan" : "nan";
    const std::size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    return length;
  }
  // Whole numbers below a million, the usual component numbers, print as
  // integers in general notation; the integer conversion is the quicker one.
  if (v > -999999.5 && v < 999999.5 && v == static_cast<double>(static_cast<long>(v)) &&
      !(v == 0 && std::signbit(v)))
    return static_cast<std::size_t>(
        std::to_chars(out, out + VALUE_TEXT_CAPACITY, static_cast<long>(v)).ptr - out);
  const std::to_chars_result written =
      std::to_chars(out, out + VALUE_TEXT_CAPACITY, v, std::chars_format::general, 6);
  return static_cast<std::size_t>(written.ptr - out);
}

std::size_t formatExactValue(double v, char* out) {
  constexpr double LIMIT = 9007199254740992.0; // 2^53: every whole number below is exact
  if (v > -LIMIT && v < LIMIT && v == static_cast<double>(static_cast<long long>(v)) &&
      !(v == 0 && std::signbit(v)))
    return static_cast<std::size_t>(
        std::to_chars(out, out + VALUE_TEXT_CAPACITY, static_cast<long long>(v)).ptr - out);
  return formatValue(v, out);
}

} // namespace ymr::io
