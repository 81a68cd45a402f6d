// ValueText: the text form of a real node value, fast.
#ifndef YELMORA_IO_VALUETEXT_H
#define YELMORA_IO_VALUETEXT_H

#include <cstddef>

namespace ymr::io {

/// Enough room for any text formatValue() writes ("-1.23457e-308" and the like).
constexpr std::size_t VALUE_TEXT_CAPACITY = 32;

/// Writes the text form of `v` that DoubleProperty::getNodeStringValue gives
/// (a standard stream's default formatting: 6 significant digits, general
/// notation, "inf", "nan", "-0") to `out`, which has VALUE_TEXT_CAPACITY
/// bytes, without a terminator; returns the length. No allocation, no stream.
std::size_t formatValue(double v, char* out);

/// Like formatValue(), except that a whole number of magnitude below 2^53 is
/// written with all its digits ("1234567", not "1.23457e+06"), so that
/// distinct component numbers never print alike. Identical to formatValue()
/// for whole numbers below a million and for every other value.
std::size_t formatExactValue(double v, char* out);

} // namespace ymr::io

#endif // YELMORA_IO_VALUETEXT_H
