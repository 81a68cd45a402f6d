// ValueClasses: the nodes of a result grouped by equal value.
#ifndef YELMORA_RUN_VALUECLASSES_H
#define YELMORA_RUN_VALUECLASSES_H

#include <cstdint>
#include <vector>

namespace ymr::run {

/// The classes of equal values, numbered in the order of their first node.
/// 0 and -0 are one value, and so are all NaNs.
struct ValueClasses {
  /// Per class: its value and its number of nodes.
  std::vector<double> value;
  std::vector<std::uint64_t> size;
  /// Per node, in the order of the values given: its class.
  std::vector<std::uint32_t> classOf;
  /// Per class: its first node.
  std::vector<std::uint32_t> firstNode;

  std::size_t count() const { return value.size(); }
};

/// Groups `values` (one per node) in O(n) expected time: directly when every
/// value is a whole number from 0 to n, as component numbers are, else
/// through a hash table. At most 2^32 - 1 nodes.
ValueClasses groupByValue(const std::vector<double>& values);

} // namespace ymr::run

#endif // YELMORA_RUN_VALUECLASSES_H
