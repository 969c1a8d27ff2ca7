/*
 * Tests how pointer input turns into button events. A press and release go through the input to
 * the current EventSystem, which finds the element under the pointer and passes the event to the
 * button; the button's listeners append to a shared log that the tests compare. Some tests skip
 * the pointer and call Invoke to check the listener list alone. The rest cover buttons that are
 * switched off or destroyed, and which of several event systems is in charge.
 */
#include "UiFixture.h"

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Selectable.h"

using namespace engine;
using namespace engine::ui;

namespace {

// A button at the screen centre with a label child on top of it, and an event system.
class ButtonTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    scene.CreateNode("EventSystem").AddComponent<EventSystem>();
    buttonNode = &AddImage("btn", nullptr, {0, 0}, {200, 100});
    button = &buttonNode->AddComponent<Button>();
    // Anchored from corner to corner, the label covers the whole button, so a press at the centre
    // hits the label first and not the button's own image.
    Node& text = Add("text", buttonNode, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    text.AddComponent<Label>().SetText("Go");
    button->onClick.AddListener([this] { log.push_back("click"); });
    button->onPointerDown.AddListener([this] { log.push_back("down"); });
  }
  Node* buttonNode = nullptr;
  Button* button = nullptr;
  std::vector<std::string> log;
  // The button is 200 by 100 around this point, so it spans x 440 to 640 and y 910 to 1010; y 1200
  // is well clear of it.
  const glm::vec2 inside{540, 960};
  const glm::vec2 outside{540, 1200};
};

}  // namespace

TEST_F(ButtonTest, PressesAtPointerDownAndClicksOnReleaseInside) {
  PointerDown(inside);  // over the label: the button above it handles the press
  EXPECT_EQ(log, (std::vector<std::string>{"down"}));
  EXPECT_TRUE(button->IsPressed());
  EXPECT_EQ(EventSystem::Current()->LastPressHit()->GetNode().Name(), "text");
  // A frame in which the pointer merely stays down must not log a second "down".
  app.Step(0.016f);  // held
  EXPECT_EQ(log.size(), 1u);
  // x becomes 600, still short of the button's edge at 640.
  PointerUp(inside + glm::vec2(60, 0));  // still over the button
  EXPECT_EQ(log, (std::vector<std::string>{"down", "click"}));
  EXPECT_FALSE(button->IsPressed());
}

TEST_F(ButtonTest, ReleaseElsewhereIsNoClick) {
  PointerDown(inside);
  PointerUp(outside);
  EXPECT_EQ(log, (std::vector<std::string>{"down"}));
  // Pressing elsewhere and releasing over the button is no click either.
  PointerDown(outside);
  PointerUp(inside);
  EXPECT_EQ(log, (std::vector<std::string>{"down"}));
}

TEST_F(ButtonTest, TapWithinOneFrameStillClicks) {
  // Both events are queued before a single step, so that one frame has to handle the press and
  // then the release without losing either.
  Input::FeedPointerDown(inside);
  Input::FeedPointerUp(inside);
  app.Step(0.016f);
  EXPECT_EQ(log, (std::vector<std::string>{"down", "click"}));
}

TEST_F(ButtonTest, RemoveAllListenersDropsEveryHandlerAtOnce) {
  button->onClick.AddListener([this] { log.push_back("second"); });
  // This drops the fixture's "click" listener as well as "second". onPointerDown is a separate
  // event and keeps its listener, hence the "down" below.
  button->onClick.RemoveAllListeners();
  EXPECT_EQ(button->onClick.ListenerCount(), 0u);
  button->onClick.AddListener([this] { log.push_back("fresh"); });
  PointerDown(inside);
  PointerUp(inside);
  EXPECT_EQ(log, (std::vector<std::string>{"down", "fresh"}));
}

TEST_F(ButtonTest, ListenerChangesDuringAClickApplyFromTheNextOne) {
  int calls = 0;
  button->onClick.RemoveAllListeners();
  button->onClick.AddListener([&] {
    ++calls;
    // The listener removes itself while it is running and still uses its captures afterwards, so
    // the event must keep it alive until it returns.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([&] { calls += 10; });
  });
  button->onClick.Invoke();
  // The replacement must not run within the same Invoke, which would give 11 here. The second
  // Invoke runs only the replacement: 1 + 10 = 11.
  EXPECT_EQ(calls, 1);
  button->onClick.Invoke();
  EXPECT_EQ(calls, 11);
}

TEST_F(ButtonTest, RemoveListenerById) {
  int id = button->onClick.AddListener([this] { log.push_back("extra"); });
  button->onClick.RemoveListener(id);
  button->onClick.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"click"}));
}

// Ways a button stops reacting while staying on screen (and still in the raycast).
struct OffCase {
  // Printed with failures, since the suite is instantiated without a name generator and its cases
  // are only numbered.
  const char* what;
  std::function<void(Node& buttonNode, Button& button)> apply;
};

class ButtonOffTest : public ButtonTest, public ::testing::WithParamInterface<OffCase> {};

TEST_P(ButtonOffTest, NeitherPressNorClick) {
  GetParam().apply(*buttonNode, *button);
  PointerDown(inside);
  PointerUp(inside);
  EXPECT_TRUE(log.empty()) << GetParam().what;
  // The element under the pointer is still found.
  EXPECT_EQ(EventSystem::Current()->LastPressHit()->GetNode().Name(), "text") << GetParam().what;
}

const OffCase kOffCases[] = {
    {"not interactable", [](Node&, Button& b) { b.SetInteractable(false); }},
    {"click handling switched off", [](Node&, Button& b) { b.SetEnabled(false); }},
    {"group not interactable", [](Node& n, Button&) { n.AddComponent<CanvasGroup>().SetInteractable(false); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, ButtonOffTest, ::testing::ValuesIn(kOffCases));

TEST_F(ButtonTest, TurnedOffBetweenPressAndReleaseDoesNotClick) {
  PointerDown(inside);
  // The press has already been logged; the click is decided at release, so the button's state has
  // to be looked at again then.
  button->SetInteractable(false);
  PointerUp(inside);
  EXPECT_EQ(log, (std::vector<std::string>{"down"}));
}

TEST_F(ButtonTest, TargetGraphicShowsPressedAndDisabledTints) {
  Graphic* g = button->TargetGraphic();
  // The fixture sets no target graphic, so the button has to come up with the Image on its own
  // node.
  ASSERT_EQ(g, buttonNode->GetComponent<Image>());
  PointerDown(inside);
  EXPECT_EQ(g->StateTint(), button->pressedColor);
  PointerUp(inside);
  EXPECT_EQ(g->StateTint(), button->normalColor);
  button->SetInteractable(false);
  EXPECT_EQ(g->StateTint(), button->disabledColor);
}

TEST_F(ButtonTest, ButtonDestroyedWhilePressedIsForgotten) {
  PointerDown(inside);
  scene.DestroyImmediate(*buttonNode);
  // The release arrives at the same spot with the pressed button gone: it must neither click nor
  // leave a stale pointer in Pressed.
  PointerUp(inside);
  EXPECT_EQ(log, (std::vector<std::string>{"down"}));
  EXPECT_EQ(EventSystem::Current()->Pressed(), nullptr);
}

TEST_F(ButtonTest, ListenerOfADestroyedOwnerIsNeverCalled) {
  // A panel elsewhere wires the button to its own member, as screens do with authored refs.
  struct Panel : Component {
    std::vector<std::string>* log = nullptr;
    void OnClick() { log->push_back("panel"); }
  };
  Node& panelNode = scene.CreateNode("Panel");
  Panel& panel = panelNode.AddComponent<Panel>();
  panel.log = &log;
  Panel* raw = &panel;
  // Passing the panel as owner ties the listener to its lifetime. The lambda holds only a raw
  // pointer and cannot tell by itself that the panel is gone.
  button->onClick.AddListener(panel, [raw] { raw->OnClick(); });
  EXPECT_EQ(button->onClick.ListenerCount(), 2u);
  DestroyImmediate(panelNode);
  EXPECT_EQ(button->onClick.ListenerCount(), 1u);
  PointerDown(inside);
  PointerUp(inside);  // would call into the freed panel
  EXPECT_EQ(log, (std::vector<std::string>{"down", "click"}));
}

TEST_F(ButtonTest, TheLatestEnabledEventSystemHandlesThePointer) {
  EventSystem* first = EventSystem::Current();
  Node& secondNode = scene.CreateNode("EventSystem2");
  EventSystem* second = &secondNode.AddComponent<EventSystem>();
  // Being added counts as being enabled, so the newer system takes over at once.
  EXPECT_EQ(EventSystem::Current(), second);
  PointerDown(inside);
  PointerUp(inside);
  EXPECT_EQ(log, (std::vector<std::string>{"down", "click"}));  // handled once
  EXPECT_NE(second->LastPressHit(), nullptr);
  // The first system never saw the press, which is why the click was logged once and not twice.
  EXPECT_EQ(first->LastPressHit(), nullptr);

  second->SetEnabled(false);
  EXPECT_EQ(EventSystem::Current(), first);
  second->SetEnabled(true);
  EXPECT_EQ(EventSystem::Current(), second);
  first->SetEnabled(false);
  first->SetEnabled(true);  // enabled again: now the latest
  EXPECT_EQ(EventSystem::Current(), first);
  // Destroying the current system hands over to the one still enabled, whether the component alone
  // goes, as here, or its whole node, as below. With none left, Current is null.
  DestroyImmediate(*first);
  EXPECT_EQ(EventSystem::Current(), second);
  DestroyImmediate(secondNode);
  EXPECT_EQ(EventSystem::Current(), nullptr);
}
