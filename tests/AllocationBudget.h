// A global operator new that fails on demand, for tests of what an
// allocation failure leaves behind. Include it in exactly one source file of
// a test program: it replaces the program's operator new and delete.
#ifndef YELMORA_TESTS_ALLOCATIONBUDGET_H
#define YELMORA_TESTS_ALLOCATIONBUDGET_H

#include <cstddef>
#include <cstdlib>
#include <new>

namespace allocation {

/// Allocations still allowed; negative means unlimited.
inline long budget = -1;

/// Limits the allocations of its scope to `allowed`; the next one throws
/// std::bad_alloc.
class Budget {
public:
  explicit Budget(long allowed) { budget = allowed; }
  ~Budget() { budget = -1; }
  Budget(const Budget&) = delete;
  Budget& operator=(const Budget&) = delete;
};

} // namespace allocation

// Kept out of line: inlined into callers, the free() below would look like a
// mismatched deallocation of operator new memory to the compiler.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (allocation::budget == 0)
    throw std::bad_alloc();
  if (allocation::budget > 0)
    --allocation::budget;
  if (void* memory = std::malloc(size == 0 ? 1 : size))
    return memory;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* memory) noexcept {
  std::free(memory);
}
[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}

#endif // YELMORA_TESTS_ALLOCATIONBUDGET_H
