// StoredType: how a MutableContainer holds, compares, copies and releases a
// value. Every element type of this system is held by value.
#ifndef YELMORA_STOREDTYPE_H
#define YELMORA_STOREDTYPE_H

#include <cmath>
#include <type_traits>

namespace ymr {

/// By-value storage policy. `equal` is the type's own ==, so for floating-point
/// types a NaN equals nothing, itself included; the one refinement is that the
/// two zeros differ, so that a stored -0.0 is kept as a value of its own next to
/// a 0.0 default instead of silently turning into +0.0 (its text form "-0" and
/// its raw bytes survive a round trip). `defaultValue()` is the default of a
/// newly built container: a value-initialised TYPE (false, 0, 0.0).
template <typename TYPE>
struct StoredType {
  using Value = TYPE;
  using ReturnedValue = TYPE;
  using ReturnedConstValue = TYPE;
  enum { isPointer = 0 };

  static TYPE& get(Value& val) { return val; }
  static const TYPE& get(const Value& val) { return val; }
  static bool equal(const TYPE& val1, const TYPE& val2) {
    if constexpr (std::is_floating_point_v<TYPE>)
      return val1 == val2 && std::signbit(val1) == std::signbit(val2);
    else
      return val1 == val2;
  }
  static Value clone(const TYPE& val) { return val; }
  static void destroy(Value&) {}
  static TYPE defaultValue() { return TYPE(); }
};

} // namespace ymr

#endif // YELMORA_STOREDTYPE_H
