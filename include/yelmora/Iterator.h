// The pull-iterator protocol used for every walk over graph elements and
// container entries, and the id adapter UINTIterator.
#ifndef YELMORA_ITERATOR_H
#define YELMORA_ITERATOR_H

namespace ymr {

/// Pull iterator: call hasNext(); while it answers true, next() may be called
/// once and returns the current element. next() after hasNext() answered false
/// is outside the contract and not detected.
///
/// Ownership: an iterator returned by pointer belongs to the receiver, which
/// deletes it; an iterator that wraps another owns and deletes the wrapped one.
template <typename itType>
struct Iterator {
  virtual ~Iterator() = default;
  virtual itType next() = 0;
  virtual bool hasNext() = 0;
};

/// Turns an iterator of raw ids into an iterator of `node` or `edge` (any type
/// explicitly constructible from an unsigned id), id for id. Owns `it`.
template <typename TYPE>
class UINTIterator : public Iterator<TYPE> {
public:
  explicit UINTIterator(Iterator<unsigned int>* it) : it(it) {}
  ~UINTIterator() override { delete it; }
  UINTIterator(const UINTIterator&) = delete;
  UINTIterator& operator=(const UINTIterator&) = delete;

  TYPE next() override { return TYPE(it->next()); }
  bool hasNext() override { return it->hasNext(); }

private:
  Iterator<unsigned int>* it;
};

} // namespace ymr

#endif // YELMORA_ITERATOR_H
