// TextIndex: a hash index from text to a 32-bit number, for the label tables
// of the readers.
#ifndef YELMORA_IO_TEXTINDEX_H
#define YELMORA_IO_TEXTINDEX_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace ymr::io {

/// Maps texts to the numbers 0, 1, 2, ... that the caller gives them, the
/// texts themselves kept by the caller: `textOf(i)` gives the text of number
/// i. One open-addressing array of 8 bytes a slot holds each number with 32
/// bits of its text's hash, so that a lookup touches one slot, most often,
/// and the text only where the hash bits agree; no allocation per text. At
/// most 0.7 of the slots are used; growing rehashes every text.
class TextIndex {
public:
  static constexpr std::uint32_t NONE = 0xFFFFFFFFu;

  /// The hash of `text` that the index uses.
  static std::size_t hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }
  /// Asks the processor to fetch the first slot of `hash`, so that a batch of
  /// lookups overlaps its cache misses.
  void prefetch(std::size_t hash) const {
    if (!slots.empty())
      __builtin_prefetch(slots.data() + (hash & mask));
  }

  /// The number in the first slot of `hash` when its hash bits agree, else
  /// NONE: a guess at the number of a text, for prefetching what comparing
  /// with it will read.
  std::uint32_t guess(std::size_t hash) const {
    if (slots.empty())
      return NONE;
    const std::uint64_t slot = slots[hash & mask];
    const std::uint64_t tag = static_cast<std::uint64_t>(hash >> 32) << 32;
    return slot != 0 && (slot & ~std::uint64_t{0xFFFFFFFFu}) == tag
               ? static_cast<std::uint32_t>(slot - 1)
               : NONE;
  }

  /// The number of `text`, or NONE, having made it `next`, when it has none.
  template <typename TextOf>
  std::uint32_t findOrAdd(std::string_view text, std::uint32_t next, const TextOf& textOf) {
    return findOrAdd(text, hashOf(text), next, textOf);
  }
  /// The same with `hash` = hashOf(text), computed by the caller.
  template <typename TextOf>
  std::uint32_t findOrAdd(std::string_view text, std::size_t hash, std::uint32_t next,
                          const TextOf& textOf) {
    if (10 * (used + 1) > 7 * slots.size())
      grow(textOf);
    const std::uint64_t tag = static_cast<std::uint64_t>(hash >> 32) << 32;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const std::uint64_t slot = slots[at];
      if (slot == 0) {
        slots[at] = tag | (std::uint64_t{next} + 1);
        ++used;
        return NONE;
      }
      if ((slot & ~std::uint64_t{0xFFFFFFFFu}) == tag) {
        const auto number = static_cast<std::uint32_t>(slot - 1);
        if (textOf(number) == text)
          return number;
      }
    }
  }

  /// The number of `text`, or NONE.
  template <typename TextOf>
  std::uint32_t find(std::string_view text, const TextOf& textOf) const {
    if (used == 0)
      return NONE;
    const std::size_t hash = hashOf(text);
    const std::uint64_t tag = static_cast<std::uint64_t>(hash >> 32) << 32;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const std::uint64_t slot = slots[at];
      if (slot == 0)
        return NONE;
      if ((slot & ~std::uint64_t{0xFFFFFFFFu}) == tag) {
        const auto number = static_cast<std::uint32_t>(slot - 1);
        if (textOf(number) == text)
          return number;
      }
    }
  }

  bool empty() const { return used == 0; }

private:
  template <typename TextOf>
  void grow(const TextOf& textOf) {
    std::vector<std::uint64_t> old(slots.empty() ? 64 : 2 * slots.size(), 0);
    old.swap(slots);
    mask = slots.size() - 1;
    for (const std::uint64_t slot : old) {
      if (slot == 0)
        continue;
      const std::size_t hash = hashOf(textOf(static_cast<std::uint32_t>(slot - 1)));
      std::size_t at = hash & mask;
      while (slots[at] != 0)
        at = (at + 1) & mask;
      slots[at] = slot;
    }
  }

  std::vector<std::uint64_t> slots;
  std::size_t mask = 0;
  std::size_t used = 0;
};

} // namespace ymr::io

#endif // YELMORA_IO_TEXTINDEX_H
