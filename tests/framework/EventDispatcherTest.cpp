/*
 * Exercises the event dispatcher, the callback registrations it stores, the shared event manager,
 * the singleton base and registrations whose scene target is destroyed. Most tests register
 * callbacks under a key, send to that key and compare a shared log of strings with the calls
 * expected. Listener objects and lambdas write to the same log, so one vector shows both which
 * callbacks ran and in what order. Several tests change the registrations from inside a running
 * callback and then send again: the first send shows the list as it stood at its start, the second
 * shows the changes.
 */
#include "framework/Extends/EventDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/App.h"
#include "framework/Extends/Singleton.h"
#include "framework/Manager/EventManager.h"

namespace {

using Orvex::Extends::DelegateCallBack;
using Orvex::Extends::EventDispatcher;
using Orvex::Extends::EventTypeMismatch;

// Records calls made on it through member-function callbacks.
struct Listener {
  // Points at a vector owned by the test, so listeners that share it leave one combined order of
  // calls.
  std::vector<std::string>* log;
  std::string name;
  void OnNone() { log->push_back(name); }
  // The argument is appended to the name: listener "B" called with 5 logs "B5".
  void OnInt(int v) { log->push_back(name + std::to_string(v)); }
  void OnPair(int a, std::string b) { log->push_back(name + std::to_string(a) + b); }
};

class DispatcherTest : public ::testing::Test {
 protected:
  EventDispatcher<int> d;
  std::vector<std::string> log;
  Listener a{&log, "A"}, b{&log, "B"}, c{&log, "C"};
  // Members are initialised in declaration order, so the listeners already exist when these
  // registrations are bound to them.
  DelegateCallBack<> A{&a, &Listener::OnNone}, B{&b, &Listener::OnNone}, C{&c, &Listener::OnNone};
};

TEST(DelegateCallBackTest, RegistrationsAreEqualByTargetAndFunction) {
  std::vector<std::string> log;
  Listener a{&log, "A"}, b{&log, "B"};
  EXPECT_EQ(DelegateCallBack<int>(&a, &Listener::OnInt), DelegateCallBack<int>(&a, &Listener::OnInt));
  EXPECT_FALSE(DelegateCallBack<int>(&a, &Listener::OnInt) == DelegateCallBack<int>(&b, &Listener::OnInt));
  EXPECT_FALSE(DelegateCallBack<>(&a, &Listener::OnNone) == DelegateCallBack<>([] {}));
  // A callable is equal only to itself and its copies.
  DelegateCallBack<> lambda([] {});
  // Copies stay equal, which is what lets a caller keep one and pass it to Off later.
  DelegateCallBack<> copy = lambda;
  EXPECT_EQ(lambda, copy);
  EXPECT_FALSE(lambda == DelegateCallBack<>([] {}));
  // A std::function without a target and a null target object both give an empty registration
  // instead of one that fails when called.
  EXPECT_TRUE(DelegateCallBack<>(std::function<void()>()).Empty());
  EXPECT_TRUE(DelegateCallBack<int>(static_cast<Listener*>(nullptr), &Listener::OnInt).Empty());
}

// A handler inherited from a base class, reached through a pointer to either class.
struct Extra {
  virtual ~Extra() = default;
  int pad = 0;
};
struct Handler {
  virtual ~Handler() = default;
  int calls = 0;
  void OnEvent() { ++calls; }
};
// Extra comes first and is not empty, so the Handler part usually lies at an offset and a Handler*
// holds another address than the Screen* it came from.
struct Screen : Extra, Handler {};

TEST(DelegateCallBackTest, TargetIsTheWholeObjectWhateverPointerItCameThrough) {
  Screen screen;
  Handler* asBase = &screen;  // points into the middle of `screen`
  DelegateCallBack<> viaDerived(&screen, &Handler::OnEvent);
  DelegateCallBack<> viaBase(asBase, &Handler::OnEvent);
  EXPECT_EQ(viaDerived, viaBase);
  EventDispatcher<int> d;
  d.On(1, viaDerived);
  // This has to find the entry added through the derived pointer; if it missed, the send below
  // would raise calls to 1.
  d.Off(1, viaBase);
  d.Send(1);
  EXPECT_EQ(screen.calls, 0);
}

TEST(DelegateCallBackTest, RemovingASequenceTakesItsLastContiguousOccurrence) {
  std::vector<std::string> log;
  Listener a{&log, "A"}, b{&log, "B"};
  DelegateCallBack<> A(&a, &Listener::OnNone), B(&b, &Listener::OnNone);
  // Adding registrations joins them into one that calls its parts from left to right.
  DelegateCallBack<> all = A + B + A + B + A;
  all -= A + B;  // the occurrence at positions 2-3
  all();
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "A"}));
  DelegateCallBack<> unchanged = A + B;
  // B followed by A does not occur in A B, so nothing is taken out: removal looks for the
  // sequence, not for its single members.
  unchanged -= B + A;
  EXPECT_EQ(unchanged, A + B);
}

TEST_F(DispatcherTest, SendCallsInRegistrationOrder) {
  d.On(1, A);
  d.On(1, B);
  d.On(1, C);
  d.Send(1);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(DispatcherTest, UnknownKeysDoNothing) {
  d.Send(7);
  // With no list under the key there is no callback type to clash with, so a send with an argument
  // is ignored like one without.
  d.Send<int>(7, 3);
  d.Off(7, A);
  EXPECT_TRUE(log.empty());
}

// Registering twice keeps two entries. The first send logs A twice, and one Off takes away just
// one of them.
TEST_F(DispatcherTest, DuplicateRegistrationIsCalledTwiceAndRemovedOneAtATime) {
  d.On(1, A);
  d.On(1, A);
  d.Send(1);
  EXPECT_EQ(log.size(), 2u);
  d.Off(1, DelegateCallBack<>(&a, &Listener::OnNone));  // made again the same way
  log.clear();
  d.Send(1);
  EXPECT_EQ(log, (std::vector<std::string>{"A"}));
}

// Removing the last callback must drop the key's type along with its list; a leftover empty list
// would make the int registration throw EventTypeMismatch.
TEST_F(DispatcherTest, RemovingTheLastRegistrationFreesTheKeyForAnyType) {
  d.On(1, A);
  d.Off(1, A);
  d.Send(1);
  EXPECT_TRUE(log.empty());
  // A fresh list of another callback type may start under the key now.
  d.On<int>(1, DelegateCallBack<int>(&b, &Listener::OnInt));
  d.Send<int>(1, 5);
  EXPECT_EQ(log, (std::vector<std::string>{"B5"}));
}

TEST_F(DispatcherTest, OffOfAnUnregisteredCallbackLeavesTheList) {
  d.On(1, A);
  // B has the right callback type but no entry, so Off does nothing; a callback of another type
  // would throw instead.
  d.Off(1, B);
  d.Send(1);
  EXPECT_EQ(log, (std::vector<std::string>{"A"}));
}

TEST_F(DispatcherTest, SendUsesTheListAsItWasWhenItBegan) {
  // Declared before it is assigned, because the lambda has to name the registration that holds it.
  // It captures the variable by reference and so sees the assigned value when it runs.
  DelegateCallBack<> removesItself;
  removesItself = DelegateCallBack<>([&] {
    log.push_back("self");
    d.Off(1, removesItself);
  });
  DelegateCallBack<> addsC([&] {
    log.push_back("adder");
    d.On(1, C);
  });
  d.On(1, removesItself);
  d.On(1, addsC);
  d.On(1, B);
  d.Send(1);
  EXPECT_EQ(log, (std::vector<std::string>{"self", "adder", "B"}));
  log.clear();
  d.Send(1);
  // C went on the end of the list during the first send, so it comes last here, and the callback
  // that removed itself is gone.
  EXPECT_EQ(log, (std::vector<std::string>{"adder", "B", "C"}));
}

TEST_F(DispatcherTest, CallbacksRemovedByAnEarlierCallbackStillRunInThatSend) {
  DelegateCallBack<> removesB([&] {
    log.push_back("x");
    d.Off(1, B);
  });
  d.On(1, removesB);
  d.On(1, B);
  d.Send(1);
  // B was off the list before its turn came, yet the running send still calls it. An owner that
  // calls Off during a send must be ready for one late call.
  EXPECT_EQ(log, (std::vector<std::string>{"x", "B"}));
}

TEST_F(DispatcherTest, ManyAddsDuringASendRunFromTheNextSend) {
  // Enough adds to outgrow the list's storage while the send walks it.
  int added = 0;
  DelegateCallBack<> adder([&] {
    log.push_back("adder");
    for (int i = 0; i < 40; ++i) d.On(1, DelegateCallBack<>([&] { ++added; }));
  });
  d.On(1, adder);
  d.On(1, B);
  d.Send(1);
  EXPECT_EQ(log, (std::vector<std::string>{"adder", "B"}));
  EXPECT_EQ(added, 0);
  // With the adder off, the list holds B and the forty new callbacks, so the next send takes added
  // from 0 to 40.
  d.Off(1, adder);
  d.Send(1);
  EXPECT_EQ(added, 40);
}

TEST_F(DispatcherTest, NestedSendSeesTheListAsItBegins) {
  // The nested send starts after the nester took A off and put C on: it runs the nester, B and
  // C. The outer send goes on with its own list: B, not C.
  int depth = 0;
  DelegateCallBack<> nester;
  nester = DelegateCallBack<>([&] {
    log.push_back("nest" + std::to_string(depth));
    // The nested send calls this lambda again. The first run sees depth 0 and goes on, the second
    // sees 1 and returns, which stops endless recursion.
    if (depth++ > 0) return;
    d.Off(1, A);
    d.On(1, C);
    d.Send(1);
    d.Off(1, nester);
  });
  d.On(1, A);
  d.On(1, nester);
  d.On(1, B);
  d.Send(1);
  // A and nest0 come from the outer send, then nest1, B and C from the nested one, and the last B
  // from the outer send going on.
  EXPECT_EQ(log, (std::vector<std::string>{"A", "nest0", "nest1", "B", "C", "B"}));
  log.clear();
  d.Send(1);
  EXPECT_EQ(log, (std::vector<std::string>{"B", "C"}));
}

TEST_F(DispatcherTest, AKeyEmptiedDuringASendIsFreeForAnyTypeAtOnce) {
  DelegateCallBack<> leaver;
  leaver = DelegateCallBack<>([&] {
    log.push_back("leaver");
    d.Off(1, leaver);
    d.Send(1);  // nothing registered any more
    d.On<int>(1, DelegateCallBack<int>(&b, &Listener::OnInt));
    d.Send<int>(1, 4);
  });
  d.On(1, leaver);
  d.Send(1);
  EXPECT_EQ(log, (std::vector<std::string>{"leaver", "B4"}));
  log.clear();
  d.Send<int>(1, 5);
  // The key now belongs to an int list, so a send without arguments no longer matches it.
  EXPECT_THROW(d.Send(1), EventTypeMismatch);
  EXPECT_EQ(log, (std::vector<std::string>{"B5"}));
}

TEST_F(DispatcherTest, ChangesMadeBeforeAHandlerThrowsAreKept) {
  bool thrown = false;
  d.On(1, A);
  d.On(1, DelegateCallBack<>([&] {
    if (thrown) return;
    // Set before the throw, so that the second send passes through this handler quietly.
    thrown = true;
    d.Off(1, A);
    d.On(1, C);
    throw std::runtime_error("boom");
  }));
  EXPECT_THROW(d.Send(1), std::runtime_error);
  EXPECT_EQ(log, (std::vector<std::string>{"A"}));
  log.clear();
  d.Send(1);
  // Both changes made before the throw hold: A is gone and C is on the list.
  EXPECT_EQ(log, (std::vector<std::string>{"C"}));
}

TEST_F(DispatcherTest, RemovalDuringASendMatchesTheCurrentList) {
  // With A taken off, B and C are contiguous in the current list, though A's slot is still
  // walked by the running send.
  DelegateCallBack<> remover([&] {
    d.Off(1, A);
    d.Off(1, B + C);
  });
  d.On(1, B);
  d.On(1, A);
  d.On(1, C);
  d.On(1, remover);
  d.Send(1);
  EXPECT_EQ(log, (std::vector<std::string>{"B", "A", "C"}));
  log.clear();
  d.Send(1);
  // Just the remover is left. Its two Off calls now match nothing, and it logs nothing itself.
  EXPECT_TRUE(log.empty());
}

TEST_F(DispatcherTest, TypeMismatchIsRaisedAndChangesNothing) {
  d.On(1, A);
  DelegateCallBack<int> intCb(&b, &Listener::OnInt);
  EXPECT_THROW(d.On<int>(1, intCb), EventTypeMismatch);
  EXPECT_THROW(d.Off<int>(1, intCb), EventTypeMismatch);
  EXPECT_THROW(d.Send<int>(1, 3), EventTypeMismatch);
  // The extra parentheses keep the macro from splitting the template argument list at its comma.
  EXPECT_THROW((d.Send<int, std::string>(1, 3, "x")), EventTypeMismatch);
  EXPECT_TRUE(log.empty());
  d.Send(1);
  EXPECT_EQ(log, (std::vector<std::string>{"A"}));

  d.On<int>(2, intCb);
  EXPECT_THROW(d.Send<long>(2, 3L), EventTypeMismatch);  // argument types must match exactly
  try {
    d.Send(2);
    // Reached only if Send returns normally, so a missing exception fails the test instead of
    // passing unseen.
    FAIL() << "expected a mismatch";
  } catch (const EventTypeMismatch& e) {
    EXPECT_NE(std::string(e.what()).find("event 2"), std::string::npos) << e.what();
  }
}

TEST_F(DispatcherTest, EmptyCallbacksAreIgnored) {
  // Were this empty registration stored, key 1 would take the type without arguments and the next
  // On would throw.
  d.On(1, DelegateCallBack<>());
  d.On<int>(1, DelegateCallBack<int>(&b, &Listener::OnInt));  // the key is still free
  d.Send<int>(1, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"B2"}));
}

TEST_F(DispatcherTest, AFailingCallbackEndsSendAndReachesTheCaller) {
  d.On(1, A);
  d.On(1, DelegateCallBack<>([] { throw std::runtime_error("boom"); }));
  d.On(1, C);
  EXPECT_THROW(d.Send(1), std::runtime_error);
  // C is missing because the exception leaves Send before its turn; later callbacks do not run
  // after a failure.
  EXPECT_EQ(log, (std::vector<std::string>{"A"}));
}

TEST_F(DispatcherTest, TwoArgumentCallbacks) {
  DelegateCallBack<int, std::string> pair(&a, &Listener::OnPair);
  d.On(3, pair);
  // The types are spelled out because the literal would not be deduced as std::string, and
  // argument types must match exactly.
  d.Send<int, std::string>(3, 4, "z");
  d.Off(3, pair);
  d.Send<int, std::string>(3, 5, "y");
  EXPECT_EQ(log, (std::vector<std::string>{"A4z"}));
}

TEST(EventDispatcherKeys, ManyKeysKeepTheirListsThroughRemovalsOfOthers) {
  EventDispatcher<int> d;
  std::vector<int> got;
  std::vector<DelegateCallBack<>> cbs;
  // k = 2 gives 8198 and k = 3 gives -12297, so the keys are distinct, far apart and of both
  // signs.
  const auto key = [](int k) { return (k % 2 ? -k : k) * 4099; };
  for (int k = 0; k < 300; ++k) cbs.emplace_back([&got, k] { got.push_back(k); });
  for (int k = 0; k < 300; ++k) d.On(key(k), cbs[static_cast<std::size_t>(k)]);
  std::vector<int> all, kept;
  for (int k = 0; k < 300; ++k) {
    all.push_back(k);
    if (k % 3 != 0) kept.push_back(k);
  }
  for (int k = 0; k < 300; ++k) d.Send(key(k));
  EXPECT_EQ(got, all);
  got.clear();
  // Each removal follows a send of the same key (the last-sent list must not be reused).
  for (int k = 0; k < 300; k += 3) {
    d.Send(key(k));
    d.Off(key(k), cbs[static_cast<std::size_t>(k)]);
  }
  // The sends in the removal loop recorded numbers too, so they are dropped before the final
  // check.
  got.clear();
  for (int k = 0; k < 300; ++k) d.Send(key(k));
  EXPECT_EQ(got, kept);
}

TEST(EventDispatcherStringKeys, EqualTextIsTheSameKey) {
  EventDispatcher<std::string> d;
  int calls = 0;
  d.On(std::string("Money"), DelegateCallBack<>([&] { ++calls; }));
  // Built in two pieces to get a separate string object, so the match must rest on the text.
  std::string other = "Mon";
  other += "ey";
  d.Send(other);
  EXPECT_EQ(calls, 1);
}

TEST(EventManagerTest, IsOneDispatcherKeyedByEventDef) {
  using Orvex::Const::EventDef;
  using Orvex::Manager::EventManager;
  EXPECT_EQ(&EventManager::Ince(), &EventManager::Ince());
  int got = 0;
  DelegateCallBack<int> cb([&](int v) { got = v; });
  EventManager::Ince().On(EventDef::NewLevel, cb);
  EventManager::Ince().Send<int>(EventDef::NewLevel, 9);
  EventManager::Ince().Send<int>(EventDef::UpdateUI, 1);
  // The manager outlives this test while the callback refers to the local variable got, so the
  // registration has to come off before the function returns.
  EventManager::Ince().Off(EventDef::NewLevel, cb);
  EXPECT_EQ(got, 9);
}

struct Counted : Orvex::Extends::Singleton<Counted> {
  static inline int constructed = 0;
  Counted() { ++constructed; }
};

TEST(SingletonTest, InsCreatesOneInstanceOnFirstUse) {
  // Holds because nothing else in these tests touches Counted; an earlier call to Ins would
  // already have built the instance.
  EXPECT_EQ(Counted::constructed, 0);
  Counted& first = Counted::Ins();
  Counted& second = Counted::Ins();
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(Counted::constructed, 1);
}

}  // namespace

namespace {
struct GoldLabel : engine::Component {
  // The counter lives outside the component, so it can still be read after the component is
  // destroyed.
  int* calls = nullptr;
  void OnGold(int) { ++*calls; }
};
}  // namespace

TEST(DelegateCallBackTest, RegistrationOnADestroyedSceneObjectCallsNothing) {
  engine::App app;
  int calls = 0;
  EventDispatcher<int> bus;  // lives longer than the scene object, like the process-long buses
  engine::Node& node = app.GetScene().CreateNode("Label");
  GoldLabel& label = node.AddComponent<GoldLabel>();
  label.calls = &calls;
  DelegateCallBack<int> handler(&label, &GoldLabel::OnGold);
  bus.On(1, handler);
  bus.Send(1, 5);
  EXPECT_EQ(calls, 1);

  engine::DestroyImmediate(node);
  bus.Send(1, 6);  // would call into the freed component
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(handler.Registrations().front().Live());

  // The next registration on the key drops the dead one.
  DelegateCallBack<int> other([&](int) { calls += 10; });
  bus.On(1, other);
  bus.Send(1, 7);
  // The label's one live call gave 1 and the new callback adds 10; a call to the dead registration
  // would show as more.
  EXPECT_EQ(calls, 11);
}
