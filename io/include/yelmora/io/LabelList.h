// LabelList: the texts of a graph's node labels, one per node, held in one
// block.
#ifndef YELMORA_IO_LABELLIST_H
#define YELMORA_IO_LABELLIST_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace ymr::io {

namespace detail {

/// std::allocator, except that elements made without a value are left
/// unwritten: a vector grown by resize() then costs no pass of its own over
/// the new memory, and its pages are first touched by whoever fills them.
template <typename T>
struct UnwrittenAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnwrittenAllocator<U>;
  };
  UnwrittenAllocator() = default;
  template <typename U>
  UnwrittenAllocator(const UnwrittenAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

} // namespace detail

/// Node labels in node order, their texts end to end in one block of their
/// own with the end of each: 4 bytes per label besides its text while the
/// texts take less than 4 GiB, 8 beyond (a vector of views takes 16, and the
/// texts it views must be kept elsewhere). Labels are read as views into the
/// block, valid until the list changes. Indexing is O(1); push_back is O(size
/// of the label) amortised.
///
/// Labels that are all numbers may be held as numbers instead, 4 bytes each
/// (resizeNumbers()), by a reader asked to, for a caller that holds the
/// graph through a long run before it writes a label: such a list knows its
/// size, and spell() turns the numbers into their decimal texts, which is
/// needed before any label is read.
class LabelList {
public:
  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    const_iterator(const LabelList* list, std::size_t at) : list(list), at(at) {}
    std::string_view operator*() const { return (*list)[at]; }
    const_iterator& operator++() {
      ++at;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++at;
      return before;
    }
    difference_type operator-(const const_iterator& other) const {
      return static_cast<difference_type>(at) - static_cast<difference_type>(other.at);
    }
    bool operator==(const const_iterator& other) const { return at == other.at; }
    bool operator!=(const const_iterator& other) const { return at != other.at; }

  private:
    const LabelList* list;
    std::size_t at;
  };

  LabelList() = default;
  /// Copies the texts of `labels`; implicit, as a list of views reads as one.
  LabelList(const std::vector<std::string_view>& labels) { assign(labels); }
  LabelList(std::initializer_list<std::string_view> labels) {
    for (std::string_view label : labels)
      push_back(label);
  }
  LabelList& operator=(const std::vector<std::string_view>& labels) {
    assign(labels);
    return *this;
  }

  std::size_t size() const {
    if (!numbers.empty())
      return numbers.size();
    return narrow.empty() ? wide.size() : narrow.size();
  }
  bool empty() const { return size() == 0; }
  // Const, so that assigning to a label, which could only change a copy,
  // does not compile.
  const std::string_view operator[](std::size_t i) const {
    if (!numbers.empty())
      unspelled();
    const std::uint64_t begin = i == 0 ? 0 : endOf(i - 1);
    return std::string_view(text.data() + begin, endOf(i) - begin);
  }
  /// Asks the processor to fetch where label i's text lies (the first of
  /// the two reads operator[] makes), so that a batch overlaps its misses.
  void prefetchPlace(std::size_t i) const {
    if (narrow.empty())
      __builtin_prefetch(wide.data() + i);
    else
      __builtin_prefetch(narrow.data() + i);
  }
  const std::string_view back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

  void push_back(std::string_view label) {
    if (!numbers.empty())
      unspelled();
    text.insert(text.end(), label.begin(), label.end());
    const std::uint64_t end = text.size();
    if (wide.empty() && end <= UINT32_MAX) {
      narrow.push_back(static_cast<std::uint32_t>(end));
      return;
    }
    if (wide.empty()) // the first end past 4 GiB: every end widens once
      wide.assign(narrow.begin(), narrow.end());
    Ends<std::uint32_t>().swap(narrow);
    wide.push_back(end);
  }
  /// Room for `count` more labels of `bytes` more text in all.
  void reserve(std::size_t count, std::size_t bytes) {
    text.reserve(text.size() + bytes);
    if (wide.empty() && text.capacity() <= UINT32_MAX)
      narrow.reserve(narrow.size() + count);
    else
      wide.reserve(wide.size() + count);
  }
  void clear() {
    Bytes().swap(text);
    Ends<std::uint32_t>().swap(narrow);
    Ends<std::uint64_t>().swap(wide);
    Ends<std::uint32_t>().swap(numbers);
  }

  /// Replaces the list by `count` labels held as numbers, left unwritten:
  /// the caller sets each with setNumber(), from several threads at once
  /// when each sets labels of its own, then spell()s them before reading.
  void resizeNumbers(std::size_t count) {
    clear();
    numbers.resize(count);
  }
  /// Sets label i to the decimal text of `value`, for resizeNumbers()'s caller.
  void setNumber(std::size_t i, std::uint32_t value) { numbers[i] = value; }
  /// Whether the labels are held as numbers, not yet spelled.
  bool holdsNumbers() const { return !numbers.empty(); }
  /// Label i held as a number, while holdsNumbers().
  std::uint32_t number(std::size_t i) const { return numbers[i]; }
  /// Turns labels held as numbers into their texts, over the bulk threads;
  /// nothing for a list of texts.
  void spell();

  /// Replaces the list by `count` labels of `bytes` bytes of text in all,
  /// left unwritten: the caller writes each label's text at textAt() and its
  /// end with setEnd(), from several threads at once when each writes labels
  /// and bytes of its own, and reads nothing before every end is set. Label
  /// i's text is [end of i - 1, end of i), the first beginning at 0.
  void resizeUnwritten(std::size_t count, std::size_t bytes) {
    clear();
    text.resize(bytes);
    if (bytes <= UINT32_MAX)
      narrow.resize(count);
    else
      wide.resize(count);
  }
  /// The text block from `offset` on, for resizeUnwritten()'s caller.
  char* textAt(std::uint64_t offset) { return text.data() + offset; }
  /// Sets where label i's text ends, for resizeUnwritten()'s caller.
  void setEnd(std::size_t i, std::uint64_t end) {
    if (narrow.empty())
      wide[i] = end;
    else
      narrow[i] = static_cast<std::uint32_t>(end);
  }

  friend bool operator==(const LabelList& a, const LabelList& b) {
    if (a.size() != b.size())
      return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i])
        return false;
    return true;
  }

  friend bool operator!=(const LabelList& a, const LabelList& b) { return !(a == b); }

private:
  void assign(const std::vector<std::string_view>& labels) {
    clear();
    std::size_t bytes = 0;
    for (std::string_view label : labels)
      bytes += label.size();
    reserve(labels.size(), bytes);
    for (std::string_view label : labels)
      push_back(label);
  }
  // A label read, or one added, before the numbers were spelled.
  [[noreturn]] static void unspelled();
  std::uint64_t endOf(std::size_t i) const { return narrow.empty() ? wide[i] : narrow[i]; }

  using Bytes = std::vector<char, detail::UnwrittenAllocator<char>>;
  template <typename End>
  using Ends = std::vector<End, detail::UnwrittenAllocator<End>>;

  Bytes text;
  // The end of each label in `text`: in `narrow` while every end fits in 32
  // bits, then all in `wide`; at most one of them is in use.
  Ends<std::uint32_t> narrow;
  Ends<std::uint64_t> wide;
  // The labels as numbers, while they are held so (then the three above are
  // empty).
  Ends<std::uint32_t> numbers;
};

} // namespace ymr::io

#endif // YELMORA_IO_LABELLIST_H
