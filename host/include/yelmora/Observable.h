// Observers and events: the framework's synchronous notification mechanism.
#ifndef YELMORA_OBSERVABLE_H
#define YELMORA_OBSERVABLE_H

#include <vector>

namespace ymr {

class Observable;

/// Something that happened to an Observable. Concrete kinds (GraphEvent,
/// PropertyEvent) derive from it and are told apart with dynamic_cast.
class Event {
public:
  /// YMR_DELETE: the sender is being destroyed; it can still be identified but
  /// no longer used beyond its Observable part.
  enum EventType { YMR_DELETE = 0, YMR_MODIFICATION = 1, YMR_INFORMATION = 2 };

  Event(const Observable& sender, EventType type);
  Event(const Event&) = default;
  Event& operator=(const Event&) = default;
  virtual ~Event();

  Observable* sender() const { return _sender; }
  EventType type() const { return _type; }

private:
  Observable* _sender;
  EventType _type;
};

/// An object that others can listen to, and that can itself listen.
///
/// Delivery is synchronous: sendEvent() calls treatEvent() of every listener
/// before it returns, in registration order. A listener may add or remove
/// listeners (itself included) from inside treatEvent(); a listener removed
/// during a dispatch receives nothing more from that dispatch, one added
/// during it receives the next event only. A listener may even destroy the
/// sender from inside treatEvent(): the dispatch then stops.
///
/// Lifetime: destroying an Observable sends an Event of type YMR_DELETE to its
/// listeners, then leaves no registration behind, neither as the observed nor
/// as a listener of others. Registering the same listener twice has no effect;
/// an object may not listen to itself.
///
/// Cost: sending to an Observable without listeners is one inline test;
/// registering and removing are linear in the number of registrations of the
/// two objects involved.
class Observable {
public:
  Observable();
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;
  virtual ~Observable();

  /// Makes `listener` receive this object's events; registration is kept on
  /// both sides, so destroying either one ends it. Null is ignored.
  void addListener(Observable* listener) const;
  /// Ends the registration of `listener`; no effect if there is none.
  void removeListener(Observable* listener) const;
  /// Whether `listener` is currently registered here.
  bool hasListener(const Observable* listener) const;
  /// Number of registered listeners.
  unsigned int countListeners() const { return liveListeners; }
  /// Number of objects this one listens to.
  unsigned int countObserved() const { return static_cast<unsigned int>(observed.size()); }

  /// Batch handler; the default handles each event with treatEvent().
  virtual void treatEvents(const std::vector<Event>& events);
  /// Single-event handler; the default ignores the event.
  virtual void treatEvent(const Event& event);

protected:
  /// Delivers `event` to every listener, synchronously.
  void sendEvent(const Event& event) {
    if (liveListeners != 0)
      dispatch(event);
  }
  /// True when sendEvent() would reach somebody; lets senders skip building
  /// an event nobody receives.
  bool hasListeners() const { return liveListeners != 0; }

  /// Sends YMR_DELETE and ends every registration of this object, both ways.
  /// A derived destructor calls it first so that listeners told of the
  /// destruction may still use the whole object; ~Observable() calls it again,
  /// which then does nothing.
  void releaseRegistrations();

private:
  struct DispatchFrame;

  void dispatch(const Event& event);
  void dropListener(const Observable* listener) const;
  void forgetObserved(const Observable* subject) const;
  void compactListeners() const;

  // Both directions of every registration, so that either side's destructor
  // can end it. During a dispatch a removed listener's entry is set to null
  // instead of being erased, so that the dispatch loop's indices stay valid;
  // the outermost dispatch compacts the vector when it ends.
  mutable std::vector<Observable*> listeners;
  mutable std::vector<const Observable*> observed;
  mutable unsigned int liveListeners = 0;
  mutable unsigned int dispatchDepth = 0;
  mutable bool listenersHaveHoles = false;
  // The innermost dispatch in progress, so that the destructor can tell every
  // pending dispatch loop to stop.
  DispatchFrame* activeDispatch = nullptr;
};

} // namespace ymr

#endif // YELMORA_OBSERVABLE_H
