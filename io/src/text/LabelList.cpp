// LabelList: the spelling of labels held as numbers.
#include <yelmora/io/LabelList.h>

#include <yelmora/BulkThreads.h>

#include <stdexcept>

namespace ymr::io {

namespace {

std::size_t digitsOf(std::uint32_t value) {
  // Starts at 1 so that 0, which never enters the loop, still counts as one digit.
  std::size_t digits = 1;
  for (; value >= 10; value /= 10)
    ++digits;
  return digits;
}

} // namespace

void LabelList::unspelled() {
  throw std::logic_error("LabelList: labels held as numbers are read before spell()");
}

// Two passes over the same shares: the first only measures, so that in the second each part knows
// where its text starts and writes without locking.
void LabelList::spell() {
  if (numbers.empty())
    return;
  const std::size_t count = numbers.size();
  const unsigned int parts = ymr::bulkParts(count);
  std::vector<std::uint64_t> firstByte(parts + 1, 0);
  ymr::runParts(parts, [&](unsigned int part) {
    const auto [begin, end] = ymr::shareOf(part, parts, count);
    std::uint64_t bytes = 0;
    for (std::size_t i = begin; i < end; ++i)
      bytes += digitsOf(numbers[i]);
    // Stored one place up, so that the running sum below yields start offsets: parts of 5, 7 and 4
    // bytes give 0, 5, 12, 16, the last being the total.
    firstByte[part + 1] = bytes;
  });
  for (unsigned int part = 0; part < parts; ++part)
    firstByte[part + 1] += firstByte[part];
  Ends<std::uint32_t> held;
  held.swap(numbers);
  try {
    resizeUnwritten(count, firstByte[parts]);
  } catch (...) {
    clear();
    numbers.swap(held); // as it was
    throw;
  }
  ymr::runParts(parts, [&](unsigned int part) {
    const auto [begin, end] = ymr::shareOf(part, parts, count);
    std::uint64_t at = firstByte[part];
    for (std::size_t i = begin; i < end; ++i) {
      std::uint32_t value = held[i];
      const std::size_t size = digitsOf(value);
      char* const next = text.data() + at;
      // Digits come out lowest first, so they fill from the back: 305 writes '5', '0', '3'.
      for (std::size_t k = size; k > 0; value /= 10)
        next[--k] = static_cast<char>('0' + value % 10);
      at += size;
      setEnd(i, at);
    }
  });
}

} // namespace ymr::io
