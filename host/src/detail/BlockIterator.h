// BlockIterator: the neighbour and incident-edge iterators of a store and of
// a view, which walk one node's incidence block in place.
#ifndef YELMORA_DETAIL_BLOCKITERATOR_H
#define YELMORA_DETAIL_BLOCKITERATOR_H

#include <yelmora/Iterator.h>
#include <yelmora/detail/IncidenceStore.h>

#include <type_traits>

namespace ymr {
namespace detail {

/// Walks `size` entries from `block`, the block of `center` in `store`, as
/// IncidenceStore::walkEntries() does with `filter`: T is node (the other
/// ends) or edge (the edges), a loop's second entry and the entries the
/// filter does not hold are passed over. The iterator always rests on an
/// entry to yield (or the end), so that next() without hasNext() yields the
/// right one too. It must not be used after the store changes.
template <typename T, typename Filter>
class BlockIterator : public Iterator<T> {
public:
  BlockIterator(const IncidenceStore& store, node center, const IncidenceStore::Incidence* block,
                unsigned int size, const Filter& filter)
      : store(store), filter(filter), center(center), begin(block), cur(block), end(block + size) {
    skip();
  }
  T next() override {
    const IncidenceStore::Incidence& entry = *cur++;
    skip();
    if constexpr (std::is_same<T, node>::value)
      return entry.other;
    else
      return entry.e;
  }
  bool hasNext() override { return cur != end; }

private:
  void skip() {
    while (cur != end &&
           (!filter.holds(*cur) ||
            (cur->other == center &&
             store.isSecondLoopEntry(cur->e, static_cast<unsigned int>(cur - begin)))))
      ++cur;
  }

  const IncidenceStore& store; // the blocks' owner
  Filter filter;
  node center;
  const IncidenceStore::Incidence* begin;
  const IncidenceStore::Incidence* cur;
  const IncidenceStore::Incidence* end;
};

} // namespace detail
} // namespace ymr

#endif // YELMORA_DETAIL_BLOCKITERATOR_H
