// Grouping by value: a direct table for component numbers, a hash table for
// anything else.
#include <yelmora/run/ValueClasses.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace ymr::run {

namespace {

constexpr std::uint32_t NO_CLASS = std::numeric_limits<std::uint32_t>::max();

void addToClass(ValueClasses& classes, std::uint32_t& slot, double value, std::size_t node) {
  if (slot == NO_CLASS) {
    slot = static_cast<std::uint32_t>(classes.value.size());
    classes.value.push_back(value);
    classes.size.push_back(0);
    classes.firstNode.push_back(static_cast<std::uint32_t>(node));
  }
  ++classes.size[slot];
  classes.classOf[node] = slot;
}

// The bits that stand for `value` in the hash table: one pattern for both
// zeros and one for every NaN.
std::uint64_t keyOf(double value) {
  if (std::isnan(value))
    value = std::numeric_limits<double>::quiet_NaN();
  else if (value == 0)
    value = 0;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

} // namespace

ValueClasses groupByValue(const std::vector<double>& values) {
  ValueClasses classes;
  const std::size_t n = values.size();
  classes.classOf.resize(n);
  bool small = true;
  for (const double v : values)
    if (!(v >= 0 && v <= static_cast<double>(n) && v == std::floor(v))) {
      small = false;
      break;
    }
  if (small) {
    std::vector<std::uint32_t> slots(n + 1, NO_CLASS);
    for (std::size_t i = 0; i < n; ++i)
      addToClass(classes, slots[static_cast<std::size_t>(values[i])],
                 values[i] == 0 ? 0 : values[i], i);
    return classes;
  }
  std::unordered_map<std::uint64_t, std::uint32_t> slots;
  for (std::size_t i = 0; i < n; ++i)
    addToClass(classes, slots.try_emplace(keyOf(values[i]), NO_CLASS).first->second, values[i], i);
  return classes;
}

} // namespace ymr::run
