// StringArena: one owner for many short texts copied out of a parser's
// transient buffers.
#ifndef YELMORA_IO_SRC_STRINGARENA_H
#define YELMORA_IO_SRC_STRINGARENA_H

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace ymr::io::detail {

/// Copies texts into large blocks that never move, so that the views it hands
/// out stay valid for the arena's life. One heap allocation per 1 MiB of text
/// (a text past 64 KiB gets a block of its own) instead of one per text; the
/// waste is the unused tail of each block. Not copyable.
class StringArena {
public:
  static constexpr std::size_t BLOCK = std::size_t{1} << 20;
  static constexpr std::size_t LARGE = BLOCK / 16;

  StringArena() = default;
  StringArena(const StringArena&) = delete;
  StringArena& operator=(const StringArena&) = delete;

  /// A copy of `text` owned by the arena; amortised O(size).
  std::string_view store(std::string_view text) {
    if (text.empty())
      return {};
    if (text.size() > LARGE) {
      blocks.emplace_back(new char[text.size()]);
      std::memcpy(blocks.back().get(), text.data(), text.size());
      total += text.size();
      return {blocks.back().get(), text.size()};
    }
    if (text.size() > left) {
      blocks.emplace_back(new char[BLOCK]);
      next = blocks.back().get();
      left = BLOCK;
      total += BLOCK;
    }
    std::memcpy(next, text.data(), text.size());
    const std::string_view stored(next, text.size());
    next += text.size();
    left -= text.size();
    return stored;
  }

  /// The bytes allocated so far.
  std::size_t allocated() const { return total; }

private:
  std::vector<std::unique_ptr<char[]>> blocks;
  char* next = nullptr;
  std::size_t left = 0;
  std::size_t total = 0;
};

} // namespace ymr::io::detail

#endif // YELMORA_IO_SRC_STRINGARENA_H
