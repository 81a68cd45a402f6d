// BlockIterator: the neighbour and incident-edge iterators of a store and of
// a view, which walk one node's incidence block in place.
#ifndef YELMORA_DETAIL_BLOCKITERATOR_H
#define YELMORA_DETAIL_BLOCKITERATOR_H

#include <yelmora/Iterator.h>
#include <yelmora/detail/IncidenceStore.h>

#include <type_traits>

namespace ymr {
namespace detail {

/// Walks the block of `n` in `store` as IncidenceStore::walkBlock() does
/// with `filter`: T is node (the other ends) or edge (the edges), a loop's
/// second entry and the edges the filter does not hold are passed over;
/// empty when `n` is absent from `store`. The iterator always rests on an
/// entry to yield (or the end), so that next() without hasNext() yields the
/// right one too. It must not be used after the store changes.
template <typename T, typename Filter>
class BlockIterator : public Iterator<T> {
public:
  BlockIterator(const IncidenceStore& store, node n, const Filter& filter)
      : store(store), filter(filter), center(n) {
    if (const IncidenceStore::NodeSlot* slot = store.nodeSlot(n)) {
      begin = store.arena() + slot->offset;
      cur = begin;
      end = begin + slot->size;
      skip();
    }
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
           (!filter.holds(cur->e) ||
            (cur->other == center &&
             store.isSecondLoopEntry(cur->e, static_cast<unsigned int>(cur - begin)))))
      ++cur;
  }

  const IncidenceStore& store; // the blocks' owner
  Filter filter;
  node center;
  const IncidenceStore::Incidence* begin = nullptr;
  const IncidenceStore::Incidence* cur = nullptr;
  const IncidenceStore::Incidence* end = nullptr;
};

} // namespace detail
} // namespace ymr

#endif // YELMORA_DETAIL_BLOCKITERATOR_H
