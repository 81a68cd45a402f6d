// The value types' text forms: reading reals, including the texts the standard
// insertion writes for infinities and NaN.
#include <yelmora/PropertyTypes.h>

#include <cmath>
#include <istream>
#include <limits>
#include <locale>

namespace ymr {

namespace {

using Traits = std::istream::traits_type;

bool isBlank(std::istream& iss, Traits::int_type c) {
  return std::isspace(Traits::to_char_type(c), iss.getloc());
}

// Consumes `word` (lower case) from the stream, letters in either case. False
// at the first character that does not match; what matched stays consumed.
bool consumeWord(std::streambuf& buf, const char* word) {
  for (; *word != '\0'; ++word) {
    const Traits::int_type c = buf.sgetc();
    if (Traits::eq_int_type(c, Traits::eof()) ||
        std::tolower(Traits::to_char_type(c), std::locale::classic()) != *word)
      return false;
    buf.sbumpc();
  }
  return true;
}

} // namespace

// The standard extraction of a double refuses the texts that the standard
// insertion writes for infinities and NaN, so those are recognised here; every
// other number goes through the stream's own num_get and so its locale.
bool DoubleType::read(std::istream& iss, RealType& v) {
  if (!(iss >> std::ws) || iss.eof()) {
    iss.setstate(std::ios::failbit);
    return false;
  }
  std::streambuf& buf = *iss.rdbuf();
  RealType value = 0;
  Traits::int_type c = buf.sgetc();
  const bool hasSign = Traits::to_char_type(c) == '-' || Traits::to_char_type(c) == '+';
  const bool negative = Traits::to_char_type(c) == '-';
  Traits::int_type afterSign = c;
  if (hasSign) {
    // Peek past the sign without committing to it: num_get wants it back.
    afterSign = buf.snextc();
    buf.sungetc();
  }
  const char letter = Traits::eq_int_type(afterSign, Traits::eof())
                          ? '\0'
                          : std::tolower(Traits::to_char_type(afterSign), std::locale::classic());
  if (letter == 'i' || letter == 'n') {
    if (hasSign)
      buf.sbumpc();
    const bool isInf = letter == 'i';
    if (!consumeWord(buf, isInf ? "inf" : "nan")) {
      iss.setstate(std::ios::failbit);
      return false;
    }
    value = isInf ? std::numeric_limits<RealType>::infinity()
                  : std::numeric_limits<RealType>::quiet_NaN();
    value = std::copysign(value, negative ? -1.0 : 1.0);
  } else if (!(iss >> value)) {
    return false;
  }
  const Traits::int_type next = buf.sgetc();
  if (Traits::eq_int_type(next, Traits::eof())) {
    iss.setstate(std::ios::eofbit);
  } else if (!isBlank(iss, next)) {
    iss.setstate(std::ios::failbit);
    return false;
  }
  v = value;
  return true;
}

} // namespace ymr
