// Label lookup with a fast path for dense integer labels.
#include <yelmora/io/detail/LabelTable.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace ymr::io {

std::int64_t LabelTable::canonicalNumber(std::string_view label) {
  if (label.empty() || label.size() > 18 || (label[0] == '0' && label.size() > 1))
    return -1;
  std::int64_t value = 0;
  for (const char c : label) {
    const unsigned digit = static_cast<unsigned char>(c) - static_cast<unsigned>('0');
    if (digit > 9)
      return -1;
    value = value * 10 + digit;
  }
  return value;
}

std::uint32_t LabelTable::find(std::string_view label) const {
  const std::int64_t value = canonicalNumber(label);
  if (value >= 0) {
    const auto v = static_cast<std::uint64_t>(value);
    if (v < byValue.size() && byValue[v] != NONE)
      return byValue[v];
    if (byLargeValue.empty())
      return NONE;
    const auto it = byLargeValue.find(v);
    return it == byLargeValue.end() ? NONE : it->second;
  }
  return byText.find(label, [this](std::uint32_t i) { return labels[i]; });
}

// A large array is reserved at once for the whole input and, before any of
// it is touched, offered to the kernel for huge pages: random lookups over
// tens of megabytes otherwise miss the TLB on nearly every access.
void LabelTable::reserveLarge(std::size_t slots) {
  try {
    byValue.reserve(slots);
  } catch (const std::bad_alloc&) {
    return; // the array then grows as needed
  }
  constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{2} << 20;
  const auto first = reinterpret_cast<std::uintptr_t>(byValue.data());
  const std::uintptr_t last = first + slots * sizeof(std::uint32_t);
  const std::uintptr_t alignedFirst = (first + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  const std::uintptr_t alignedLast = last & ~(HUGE_PAGE - 1);
  if (alignedLast > alignedFirst)
    ::madvise(reinterpret_cast<void*>(alignedFirst), alignedLast - alignedFirst, MADV_HUGEPAGE);
}

// Grows the array to cover `value` while it stays within a few slots per
// label, or within an eighth of the input's size (a label and its separator
// take at least two bytes, so that bounds the array by half the input). A
// value that found no room went to the value hash and stays there, so a miss
// in the array also asks the hash while it holds anything.
bool LabelTable::fitsDense(std::uint64_t value) {
  if (value < byValue.size())
    return true;
  const std::uint64_t budget =
      std::max<std::uint64_t>(4 * (labels.size() + 1) + (std::uint64_t{1} << 16), inputSize / 8);
  if (value >= budget)
    return false;
  if (byValue.capacity() == 0 && inputSize / 8 >= (std::uint64_t{1} << 20))
    reserveLarge(static_cast<std::size_t>(inputSize / 8));
  // resize() grows the capacity geometrically, so creeping growth stays linear.
  byValue.resize(value + 1, NONE);
  return true;
}

std::uint32_t LabelTable::intern(std::string_view label, std::int64_t value, std::size_t hash,
                                 bool& isNew) {
  const auto next = static_cast<std::uint32_t>(labels.size());
  isNew = false;
  if (value >= 0) {
    const auto v = static_cast<std::uint64_t>(value);
    if (fitsDense(v)) {
      std::uint32_t& slot = byValue[v];
      if (slot != NONE)
        return slot;
      if (!byLargeValue.empty()) {
        const auto it = byLargeValue.find(v);
        if (it != byLargeValue.end())
          return it->second;
      }
      slot = next;
    } else {
      const auto inserted = byLargeValue.try_emplace(v, next);
      if (!inserted.second)
        return inserted.first->second;
    }
  } else {
    const std::uint32_t found =
        byText.findOrAdd(label, hash, next, [this](std::uint32_t i) { return labels[i]; });
    if (found != TextIndex::NONE)
      return found;
  }
  isNew = true;
  labels.push_back(label);
  return next;
}

} // namespace ymr::io
