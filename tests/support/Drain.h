// Draining the framework's iterators into vectors, so that a test compares
// what an iterator yields with one expectation.
#ifndef YELMORA_TESTS_SUPPORT_DRAIN_H
#define YELMORA_TESTS_SUPPORT_DRAIN_H

#include <yelmora/Iterator.h>

#include <memory>
#include <vector>

namespace ymr::test {

/// The items `it` still yields, in order; `it` stays the caller's.
template <typename T>
std::vector<T> drain(Iterator<T>& it) {
  std::vector<T> items;
  while (it.hasNext())
    items.push_back(it.next());
  return items;
}

/// The items of an iterator a query handed over, in order; `it` is deleted
/// here, and a null one yields nothing.
template <typename T>
std::vector<T> drain(Iterator<T>* it) {
  const std::unique_ptr<Iterator<T>> owned(it);
  return owned ? drain(*owned) : std::vector<T>();
}

/// The ids of the nodes or edges an iterator a query handed over yields, in
/// order; `it` is deleted here, and a null one yields nothing.
template <typename T>
std::vector<unsigned int> drainIds(Iterator<T>* it) {
  std::vector<unsigned int> ids;
  for (const T& element : drain(it))
    ids.push_back(element.id);
  return ids;
}

} // namespace ymr::test

#endif // YELMORA_TESTS_SUPPORT_DRAIN_H
