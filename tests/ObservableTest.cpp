// Observable: registrations changed from inside a dispatch, and destruction
// of either side at any moment.
#include <yelmora/Observable.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace ymr;

namespace {

/// A sender whose events are plain Events; `send` exposes sendEvent().
class Subject : public Observable {
public:
  void send() { sendEvent(Event(*this, Event::YMR_MODIFICATION)); }
};

/// Counts events and runs an optional action on each.
class Listener : public Observable {
public:
  void treatEvent(const Event& event) override {
    if (event.type() == Event::YMR_DELETE)
      ++deletes;
    else
      ++received;
    if (onEvent)
      onEvent(event);
  }
  int received = 0;
  int deletes = 0;
  std::function<void(const Event&)> onEvent;
};

TEST(ObservableTest, RegistrationIsKeptOnBothSidesAndOnlyOnce) {
  Subject s;
  Listener l;
  s.addListener(&l);
  s.addListener(&l);
  s.addListener(nullptr);
  EXPECT_EQ(s.countListeners(), 1u);
  EXPECT_EQ(l.countObserved(), 1u);
  EXPECT_TRUE(s.hasListener(&l));
  s.send();
  EXPECT_EQ(l.received, 1);
  s.removeListener(&l);
  s.removeListener(&l);
  EXPECT_FALSE(s.hasListener(&l));
  EXPECT_EQ(l.countObserved(), 0u);
  s.send();
  EXPECT_EQ(l.received, 1);
}

TEST(ObservableTest, ChangesDuringDispatch) {
  Subject s;
  Listener first, second, late;
  s.addListener(&first);
  s.addListener(&second);

  // a listener removing the one after it: that one gets nothing more
  first.onEvent = [&](const Event&) { s.removeListener(&second); };
  s.send();
  EXPECT_EQ(first.received, 1);
  EXPECT_EQ(second.received, 0);

  // removing itself, and adding a newcomer that waits for the next event
  s.addListener(&second);
  first.onEvent = [&](const Event&) {
    s.removeListener(&first);
    s.addListener(&late);
  };
  s.send();
  EXPECT_EQ(first.received, 2);
  EXPECT_EQ(second.received, 1);
  EXPECT_EQ(late.received, 0);
  s.send();
  EXPECT_EQ(first.received, 2);
  EXPECT_EQ(late.received, 1);
  EXPECT_EQ(s.countListeners(), 2u);
}

TEST(ObservableTest, NestedDispatchFromInsideAHandler) {
  Subject s;
  Listener a, b;
  s.addListener(&a);
  s.addListener(&b);
  int depth = 0;
  a.onEvent = [&](const Event&) {
    if (depth++ == 0) {
      s.removeListener(&b); // hole made during the inner dispatch too
      s.send();
    }
  };
  s.send();
  EXPECT_EQ(a.received, 2);
  EXPECT_EQ(b.received, 0);
  EXPECT_EQ(s.countListeners(), 1u);
}

TEST(ObservableTest, DestructionOfEitherSide) {
  // subject first: listeners are told and forget it
  auto s = std::make_unique<Subject>();
  Listener l1, l2;
  s->addListener(&l1);
  s->addListener(&l2);
  Observable* seen = nullptr;
  l1.onEvent = [&](const Event& e) { seen = e.sender(); };
  Observable* raw = s.get();
  s.reset();
  EXPECT_EQ(seen, raw);
  EXPECT_EQ(l1.deletes, 1);
  EXPECT_EQ(l2.deletes, 1);
  EXPECT_EQ(l1.countObserved(), 0u);

  // listener first: it leaves every subject
  Subject s1, s2;
  auto l = std::make_unique<Listener>();
  s1.addListener(l.get());
  s2.addListener(l.get());
  l.reset();
  EXPECT_EQ(s1.countListeners(), 0u);
  s1.send();
  s2.send();

  // a listener destroyed by another listener during a dispatch
  Subject s3;
  Listener killer;
  auto victim = std::make_unique<Listener>();
  s3.addListener(&killer);
  s3.addListener(victim.get());
  killer.onEvent = [&](const Event&) { victim.reset(); };
  s3.send();
  EXPECT_EQ(s3.countListeners(), 1u);

  // the sender destroyed from inside its own dispatch: the rest is skipped
  auto s4 = std::make_unique<Subject>();
  Listener destroyer, after;
  s4->addListener(&destroyer);
  s4->addListener(&after);
  destroyer.onEvent = [&](const Event& e) {
    if (e.type() != Event::YMR_DELETE)
      s4.reset();
  };
  s4->send();
  EXPECT_EQ(after.received, 0);
  EXPECT_EQ(after.deletes, 1);
  EXPECT_EQ(after.countObserved(), 0u);
  EXPECT_EQ(destroyer.countObserved(), 0u);
}

TEST(ObservableTest, BatchHandlerForwardsEachEvent) {
  Subject s;
  Listener l;
  std::vector<Event> batch(3, Event(s, Event::YMR_INFORMATION));
  l.treatEvents(batch);
  EXPECT_EQ(l.received, 3);
}

} // namespace
