// TypeInterface: the part of a value type descriptor that is the same for
// every plain value type, its name for the stored type and its raw byte form.
#ifndef YELMORA_TYPEINTERFACE_H
#define YELMORA_TYPEINTERFACE_H

#include <istream>
#include <ostream>

namespace ymr {

/// Base of the value type descriptors (DoubleType, ...). A descriptor is a
/// stateless bundle of static conversions; `RealType` is the type stored.
///
/// Raw byte form: exactly sizeof(T) bytes, the value's object representation
/// in the machine's byte order, with no framing. Only trivially copyable types
/// may use it.
template <typename T>
struct TypeInterface {
  using RealType = T;

  /// The value of an element that was never given one.
  static RealType defaultValue() { return RealType(); }

  /// Width of the raw byte form.
  static unsigned int valueSize() { return static_cast<unsigned int>(sizeof(RealType)); }

  /// One unformatted write of the bytes of `v`; the stream keeps its own
  /// error state for the caller to test.
  static void writeb(std::ostream& oss, const RealType& v) {
    oss.write(reinterpret_cast<const char*>(&v), sizeof(RealType));
  }

  /// One unformatted read of sizeof(RealType) bytes. True when the stream is
  /// then neither failed nor bad (reaching the end exactly is fine). On false
  /// `v` is left as it was: a short read never leaves a half-written value.
  static bool readb(std::istream& iss, RealType& v) {
    RealType read;
    if (!iss.read(reinterpret_cast<char*>(&read), sizeof(RealType)))
      return false;
    v = read;
    return true;
  }
};

} // namespace ymr

#endif // YELMORA_TYPEINTERFACE_H
