// Transparent huge pages for the graph's large arrays. As a user of Graph you
// do not deal with this directly.
#ifndef YELMORA_DETAIL_HUGEPAGES_H
#define YELMORA_DETAIL_HUGEPAGES_H

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace ymr {
namespace detail {

/// Asks the kernel to back the untouched pages of [data, data + bytes) with
/// huge pages where it can. The arrays of a graph of millions of elements are
/// read at random (a neighbour's record, an edge's slot), so with 4 KiB pages
/// nearly every access also misses the TLB; 2 MiB pages remove most of those
/// misses. Only whole 2 MiB pages inside the range are advised, and only for
/// ranges large enough to matter; the call is a hint that may fail silently.
inline void adviseHugePages(const void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t(2) << 20;
  if (data == nullptr || bytes < 4 * HUGE_PAGE)
    return;
  const std::uintptr_t first =
      (reinterpret_cast<std::uintptr_t>(data) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(HUGE_PAGE - 1);
  if (last > first)
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

/// `v.reserve(n)`, then the advice for the new block, before anything is
/// written into it (the kernel picks the page size when a page is first touched).
template <typename T, typename Alloc>
void reserveWithHugePages(std::vector<T, Alloc>& v, std::size_t n) {
  if (n <= v.capacity())
    return;
  v.reserve(n);
  adviseHugePages(v.data(), v.capacity() * sizeof(T));
}

/// An allocator for the large arrays of plain records, whose value
/// initialisation does nothing: resize() leaves the new pages untouched, so
/// that whoever writes them first (several threads, say) also takes the
/// kernel's zeroing of them. Only for records that are always written before
/// they are read; construction with arguments works as usual.
template <typename T>
struct UntouchedAllocator {
  using value_type = T;
  UntouchedAllocator() = default;
  template <typename U>
  explicit UntouchedAllocator(const UntouchedAllocator<U>& /*other*/) noexcept {}
  template <typename U>
  struct rebind {
    using other = UntouchedAllocator<U>;
  };
  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
  template <typename U>
  void construct(U* /*p*/) noexcept {
    static_assert(std::is_trivially_copyable<U>::value && std::is_trivially_destructible<U>::value,
                  "only plain records may be left unwritten");
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const UntouchedAllocator& /*a*/, const UntouchedAllocator& /*b*/) {
    return true;
  }
  friend bool operator!=(const UntouchedAllocator& /*a*/, const UntouchedAllocator& /*b*/) {
    return false;
  }
};

} // namespace detail
} // namespace ymr

#endif // YELMORA_DETAIL_HUGEPAGES_H
