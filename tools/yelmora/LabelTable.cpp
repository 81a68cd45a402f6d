// Label lookup with a fast path for dense integer labels.
#include "LabelTable.h"

#include <algorithm>

namespace ymr {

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
    if (v < byValue.size())
      return byValue[v];
    const auto it = byLargeValue.find(v);
    return it == byLargeValue.end() ? NONE : it->second;
  }
  const auto it = byText.find(label);
  return it == byText.end() ? NONE : it->second;
}

// Grows the array to cover `value` when that keeps it within a few slots per
// label; entries of the value hash that the array now covers move into it, so
// that a value is always looked up in exactly one place.
bool LabelTable::fitsDense(std::uint64_t value) {
  if (value < byValue.size())
    return true;
  const std::uint64_t budget = 4 * (labels.size() + 1) + (std::uint64_t{1} << 16);
  if (value >= budget)
    return false;
  const std::uint64_t grown =
      std::min<std::uint64_t>(budget, std::max<std::uint64_t>(value + 1, 2 * byValue.size()));
  byValue.resize(grown, NONE);
  for (auto it = byLargeValue.begin(); it != byLargeValue.end();) {
    if (it->first < grown) {
      byValue[it->first] = it->second;
      it = byLargeValue.erase(it);
    } else {
      ++it;
    }
  }
  return true;
}

std::uint32_t LabelTable::intern(std::string_view label, bool& isNew) {
  const auto next = static_cast<std::uint32_t>(labels.size());
  const std::int64_t value = canonicalNumber(label);
  isNew = false;
  if (value >= 0) {
    const auto v = static_cast<std::uint64_t>(value);
    if (fitsDense(v)) {
      std::uint32_t& slot = byValue[v];
      if (slot != NONE)
        return slot;
      slot = next;
    } else {
      const auto inserted = byLargeValue.try_emplace(v, next);
      if (!inserted.second)
        return inserted.first->second;
    }
  } else {
    const auto inserted = byText.try_emplace(label, next);
    if (!inserted.second)
      return inserted.first->second;
  }
  isNew = true;
  labels.push_back(label);
  return next;
}

} // namespace ymr
