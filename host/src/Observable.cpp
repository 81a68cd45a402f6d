// Registration bookkeeping and synchronous dispatch of Observable.
#include <yelmora/Observable.h>

#include <algorithm>
#include <cassert>

namespace ymr {

// Keeps each registration on both sides, in the subject's `listeners` and the listener's
// `observed`, so that the destruction of either can undo it. Events go out synchronously in
// registration order, and each running dispatch links a frame on its own stack into
// `activeDispatch`. A removal during a dispatch leaves a null hole for the outermost one to
// compact, and the destructor marks all linked frames so that their loops return without touching
// the dead object.
struct Observable::DispatchFrame {
  bool senderDestroyed = false;
  DispatchFrame* outer = nullptr;
};

Event::Event(const Observable& sender, EventType type)
    : _sender(const_cast<Observable*>(&sender)), _type(type) {}

Event::~Event() = default;

Observable::Observable() = default;

Observable::~Observable() {
  releaseRegistrations();
  for (DispatchFrame* frame = activeDispatch; frame != nullptr; frame = frame->outer)
    frame->senderDestroyed = true;
}

void Observable::releaseRegistrations() {
  if (liveListeners != 0) {
    Event deleted(*this, Event::YMR_DELETE);
    dispatch(deleted);
  }
  // Listeners registered while YMR_DELETE was delivered are released too.
  std::vector<Observable*> ours;
  ours.swap(listeners);
  liveListeners = 0;
  listenersHaveHoles = false;
  for (Observable* listener : ours)
    if (listener != nullptr)
      listener->forgetObserved(this);
  std::vector<const Observable*> subjects;
  subjects.swap(observed);
  // `observed` is already emptied, so only the subject's side is left to undo.
  for (const Observable* subject : subjects)
    subject->dropListener(this);
}

void Observable::addListener(Observable* listener) const {
  if (listener == nullptr || listener == this || hasListener(listener))
    return;
  listeners.push_back(listener);
  ++liveListeners;
  listener->observed.push_back(this);
}

void Observable::removeListener(Observable* listener) const {
  if (listener == nullptr || !hasListener(listener))
    return;
  dropListener(listener);
  listener->forgetObserved(this);
}

bool Observable::hasListener(const Observable* listener) const {
  return listener != nullptr &&
         std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
}

void Observable::dropListener(const Observable* listener) const {
  auto it = std::find(listeners.begin(), listeners.end(), listener);
  if (it == listeners.end())
    return;
  --liveListeners;
  // Erasing under a running loop would shift the rest: if A removes itself from [A, B, C] at index
  // 0, B moves to 0 and index 1 skips it.
  if (dispatchDepth != 0) {
    *it = nullptr;
    listenersHaveHoles = true;
  } else {
    listeners.erase(it);
  }
}

void Observable::forgetObserved(const Observable* subject) const {
  auto it = std::find(observed.begin(), observed.end(), subject);
  if (it != observed.end())
    observed.erase(it);
}

void Observable::compactListeners() const {
  listeners.erase(std::remove(listeners.begin(), listeners.end(), nullptr), listeners.end());
  listenersHaveHoles = false;
}

void Observable::dispatch(const Event& event) {
  DispatchFrame frame;
  frame.outer = activeDispatch;
  activeDispatch = &frame;
  ++dispatchDepth;
  // Listeners added during the dispatch sit past `count` and wait for the
  // next event; removed ones are null and skipped.
  const std::size_t count = listeners.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Read by index each time, since a listener may register another and make the vector
    // reallocate.
    Observable* listener = listeners[i];
    if (listener == nullptr)
      continue;
    listener->treatEvent(event);
    // The frame is a local, so it can still be read after treatEvent has destroyed the sender.
    if (frame.senderDestroyed)
      return; // `this` is gone: touch nothing of it
  }
  --dispatchDepth;
  activeDispatch = frame.outer;
  // A nested dispatch leaves the holes alone, because the outer loops still count on their
  // indices.
  if (dispatchDepth == 0 && listenersHaveHoles)
    compactListeners();
}

void Observable::treatEvents(const std::vector<Event>& events) {
  for (const Event& event : events)
    treatEvent(event);
}

void Observable::treatEvent(const Event&) {}

} // namespace ymr
