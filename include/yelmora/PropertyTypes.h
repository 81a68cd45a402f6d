// PropertyTypes: the value type descriptors of the framework's properties.
#ifndef YELMORA_PROPERTYTYPES_H
#define YELMORA_PROPERTYTYPES_H

#include <yelmora/TypeInterface.h>

#include <iosfwd>
#include <sstream>
#include <string>

namespace ymr {

/// Descriptor of real values (IEEE binary64).
///
/// Text form: what a standard output stream with a fresh formatting state
/// writes for a double (6 significant digits, general notation, the global
/// locale's decimal point; "inf", "-inf", "nan", "-nan" for the specials), so
/// that text round trips keep 6 significant digits.
struct DoubleType : public TypeInterface<double> {
  /// Formatted insertion of `v` with the stream's current state.
  static void write(std::ostream& oss, const RealType& v) { oss << v; }

  /// Reads one number at the stream's position, after optional leading blanks,
  /// in the stream's locale. Accepts every text that write() produces with a
  /// fresh state, the infinities and NaN included. Fails (false, failbit set,
  /// `v` unchanged) on an empty text, a text that is not a number, and a
  /// number followed directly by anything but a blank or the end; whatever
  /// follows a blank is left in the stream.
  static bool read(std::istream& iss, RealType& v);

  /// The text form of `v`; one string stream per call, so no formatting state
  /// is shared.
  static std::string toString(const RealType& v) {
    std::ostringstream oss;
    write(oss, v);
    return oss.str();
  }

  /// Parses `s` with read(); `v` holds the number only when the result is true.
  static bool fromString(RealType& v, const std::string& s) {
    std::istringstream iss(s, std::ios::in);
    return read(iss, v);
  }
};

} // namespace ymr

#endif // YELMORA_PROPERTYTYPES_H
