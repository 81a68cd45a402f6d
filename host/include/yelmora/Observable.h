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
/// during it receives the next event only.
///
/// Lifetime: destroying an Observable sends an Event of type YMR_DELETE to its
/// listeners, then leaves no registration behind, neither as the observed nor
/// as a listener of others. Registering the same listener twice has no effect.
///
/// Cost: sending to an Observable without listeners is one inline test.
class Observable {
public:
  Observable();
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;
  virtual ~Observable();

  /// Makes `listener` receive this object's events; registration is kept on
  /// both sides, so destroying either one ends it.
  void addListener(Observable* listener) const;
  /// Ends the registration of `listener`; no effect if there is none.
  void removeListener(Observable* listener) const;
  /// Whether `listener` is currently registered here.
  bool hasListener(const Observable* listener) const;
  /// Number of registered listeners.
  unsigned int countListeners() const { return static_cast<unsigned int>(listeners.size()); }
  /// Number of objects this one listens to.
  unsigned int countObserved() const { return static_cast<unsigned int>(observed.size()); }

  /// Batch handler; the default handles each event with treatEvent().
  virtual void treatEvents(const std::vector<Event>& events);
  /// Single-event handler; the default ignores the event.
  virtual void treatEvent(const Event& event);

protected:
  /// Delivers `event` to every listener, synchronously.
  void sendEvent(const Event& event) {
    if (!listeners.empty())
      dispatch(event);
  }
  /// True when sendEvent() would reach somebody; lets senders skip building
  /// an event nobody receives.
  bool hasListeners() const { return !listeners.empty(); }

private:
  void dispatch(const Event& event);
  void forgetObserved(const Observable* subject) const;

  // Both directions of every registration, so that either side's destructor
  // can end it. `dispatchDepth` and the null-marking of removed entries let a
  // listener change registrations during a dispatch.
  mutable std::vector<Observable*> listeners;
  mutable std::vector<const Observable*> observed;
  mutable unsigned int dispatchDepth = 0;
  mutable bool listenersHaveHoles = false;
};

} // namespace ymr

#endif // YELMORA_OBSERVABLE_H
