// LabelTable: maps node labels to the index of their node, in order of first
// appearance.
#ifndef YELMORA_IO_LABELTABLE_H
#define YELMORA_IO_LABELTABLE_H

#include <yelmora/io/detail/TextIndex.h>

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ymr::io {

/// Assigns 0, 1, 2, ... to labels in order of first appearance and keeps each
/// label as a view (the caller keeps the viewed text alive).
///
/// Canonical decimal labels ("0", "17"; no sign, no leading zero, at most 18
/// digits) take a fast path: an array indexed by value while the values are
/// dense enough (the array never grows past a few slots per label or an
/// eighth of the input size), a hash table of values otherwise. Every other label goes to a
/// TextIndex over the labels. Lookups are O(1) expected; the array costs 4 bytes per slot.
class LabelTable {
public:
  static constexpr std::uint32_t NONE = 0xFFFFFFFFu;

  /// The index of `label`, or NONE when it has none yet.
  std::uint32_t find(std::string_view label) const;
  /// The size of the text the labels come from; lets the array cover values
  /// up to an eighth of it whatever the order in which they appear.
  void setInputSize(std::uint64_t bytes) { inputSize = bytes; }
  /// The index of `label`, made the next one when it is new; `isNew` tells which.
  std::uint32_t intern(std::string_view label, bool& isNew) {
    return intern(label, canonicalNumber(label), isNew);
  }
  /// The same with `number` = canonicalNumber(label), computed by the caller.
  std::uint32_t intern(std::string_view label, std::int64_t number, bool& isNew) {
    return intern(label, number, number >= 0 ? 0 : TextIndex::hashOf(label), isNew);
  }
  /// The same with `hash` = textHash(label) too where `number` is -1.
  std::uint32_t intern(std::string_view label, std::int64_t number, std::size_t hash, bool& isNew);
  /// The hash that the table files a label other than a number under.
  static std::size_t textHash(std::string_view label) { return TextIndex::hashOf(label); }
  /// Asks the processor to fetch the first slot of a textHash result.
  void prefetchText(std::size_t hash) const { byText.prefetch(hash); }
  /// Once that slot is in: the label it likely holds, and then that label's
  /// text, in two steps, each over a whole batch before the next.
  std::uint32_t prefetchTextLabel(std::size_t hash) const {
    const std::uint32_t index = byText.guess(hash);
    if (index < labels.size())
      __builtin_prefetch(labels.data() + index);
    return index;
  }
  void prefetchTextOf(std::uint32_t index) const {
    if (index < labels.size())
      __builtin_prefetch(labels[index].data());
  }
  /// Asks the processor to fetch the array slot of `number` (a canonicalNumber
  /// result), so that a batch of lookups overlaps its cache misses.
  void prefetch(std::int64_t number) const {
    if (number >= 0 && static_cast<std::uint64_t>(number) < byValue.size())
      __builtin_prefetch(byValue.data() + number);
  }

  std::uint64_t size() const { return labels.size(); }
  /// Room for `count` labels.
  void reserve(std::size_t count) { labels.reserve(count); }
  std::vector<std::string_view>& views() { return labels; }

  /// The value of a canonical decimal label, or -1.
  static std::int64_t canonicalNumber(std::string_view label);

private:
  bool fitsDense(std::uint64_t value);
  void reserveLarge(std::size_t slots);

  std::uint64_t inputSize = 0;
  std::vector<std::string_view> labels;
  std::vector<std::uint32_t> byValue;
  std::unordered_map<std::uint64_t, std::uint32_t> byLargeValue;
  TextIndex byText;
};

} // namespace ymr::io

#endif // YELMORA_IO_LABELTABLE_H
