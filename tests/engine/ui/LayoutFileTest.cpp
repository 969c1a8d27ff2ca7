// Layouts authored as prefab JSON: the rect block, the UI component types and their fields.
#include "UiFixture.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Sprite.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Tweener.h"
#include "engine/ui/UiTypes.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Registers the UI types after the base set-up, and so before a test loads JSON that names them.
// Loaded screens hang below the fixture's canvas node.
class LayoutFileTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    RegisterUiTypes();
  }
  void TearDown() override {
    UiTest::TearDown();
  }
  // Returns null when the prefab can't be built, as with an unknown field, but text that isn't
  // valid JSON throws from parse instead. The member holds only the latest prefab: a second Load
  // replaces it.
  Node* Load(const char* text) {
    prefab = std::make_shared<Prefab>("UI_View/Test", "Test.json", nlohmann::json::parse(text));
    return Instantiate(prefab, canvasNode);
  }
  std::shared_ptr<Prefab> prefab;
};

// Several values are out of range on purpose to show what loading does with them: fillAmount 3,
// slider value 7 with a maximum of 5, and six characters where the limit is 4. The "ref" paths
// start below the screen's root, not at the node holding the component, which is why hp's slider
// names "hp/Fill".
const char* kScreen = R"({
  "name": "Screen",
  "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMax": [-20, -40], "pivot": [0, 1], "offsetMin": [20, 40]},
  "components": [{"type": "CanvasGroup", "alpha": 0.5}],
  "children": [
    {"name": "btn_fight",
     "rect": {"anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0], "anchoredPosition": [-30, 30], "sizeDelta": [200, 200]},
     "components": [
       {"type": "Image", "sprite": "Art/icon_fight", "color": "#FF8080"},
       {"type": "Button", "pressedColor": [0.5, 0.5, 0.5]},
       {"type": "TweenScale", "from": [1, 1, 1], "to": [0.6, 0.6, 0.6], "duration": 0.05, "ease": "OutQuad",
        "enabled": false, "triggerType": 3, "triggerGroup": 1, "isNewLoop": true, "isPlayerPause": true}
     ],
     "children": [
       {"name": "fighticon", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        "components": [{"type": "Image", "sprite": "Art/icon_fight"}]}
     ]},
    {"name": "process",
     "rect": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0, 0.5], "anchoredPosition": [-300, -100], "sizeDelta": [600, 30]},
     "components": [{"type": "Image", "imageType": 2, "fillAmount": 3, "raycastTarget": false}]},
    {"name": "name",
     "rect": {"sizeDelta": [400, 80]},
     "components": [{"type": "InputField", "characterLimit": 4, "text": "abcdef", "contentType": 3,
                     "textComponent": {"ref": "name/Text", "component": "Label"}}],
     "children": [{"name": "Text", "components": [{"type": "Label", "text": "", "fontSize": 30, "alignment": 3}]}]},
    {"name": "hp",
     "rect": {"sizeDelta": [300, 20], "anchoredPosition": [0, -300]},
     "components": [{"type": "Slider", "value": 7, "maxValue": 5, "wholeNumbers": true,
                     "fillRect": {"ref": "hp/Fill", "component": "RectTransform"}}],
     "children": [{"name": "Fill", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}}]}
  ]
})";

}  // namespace

TEST_F(LayoutFileTest, BuildsAWorkingScreenFromJson) {
  // Keeps the log lines so that a failed load can print the last one as its reason.
  log::Capture capture;
  Node* screen = Load(kScreen);
  ASSERT_NE(screen, nullptr) << (capture.Texts().empty() ? "" : capture.Texts().back());

  // Offsets win over the order the rect fields come in.
  EXPECT_EQ(Rt(*screen).ScreenRect(), (Rect{{20, 40}, {1060, 1880}}));
  EXPECT_FLOAT_EQ(screen->GetComponent<CanvasGroup>()->Alpha(), 0.5f);

  Node& fight = *screen->Find("btn_fight");
  // Both anchors sit at the screen rect's corner (1060, 40). The offset (-30, 30) moves the pivot,
  // the button's own matching corner, to (1030, 70), and the 200 by 200 size spreads from there to
  // (830, 270).
  EXPECT_EQ(Rt(fight).ScreenRect(), (Rect{{1060 - 30 - 200, 40 + 30}, {1060 - 30, 40 + 30 + 200}}));
  Image& image = *fight.GetComponent<Image>();
  EXPECT_TRUE(image.HasSprite());
  ASSERT_NE(image.Picture(), nullptr);
  EXPECT_EQ(image.Picture()->Width(), 128);
  // The six-digit colour carries no alpha, so alpha is 1; hex 80 is 128.
  EXPECT_EQ(image.Color(), glm::vec4(1, 128 / 255.f, 128 / 255.f, 1));
  EXPECT_FLOAT_EQ(fight.GetComponent<Button>()->pressedColor.r, 0.5f);

  auto& tw = *fight.GetComponent<TweenScale>();
  EXPECT_FALSE(tw.Enabled());
  EXPECT_EQ(tw.ease, Ease::OutQuad);
  // Enums such as this one are authored as numbers: 3 is _onClick, while the ease above goes by
  // name.
  EXPECT_EQ(tw.triggerType, TweentriggerType::_onClick);
  EXPECT_EQ(tw.triggerGroup, 1);
  EXPECT_TRUE(tw.isNewLoop && tw.isPlayerPause);

  // The raycast at the button finds its icon, the element on top.
  Graphic* hit = Raycast(Rt(fight).ScreenRect().Center());
  // The icon's anchors span the whole button and its sizeDelta is zero, so it covers the button's
  // centre, and as a child it lies over its parent.
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->GetNode().Name(), "fighticon");

  Image& process = *screen->Find("process")->GetComponent<Image>();
  EXPECT_EQ(process.type, Image::Type::Filled);
  // The authored 3 is clamped to a full fill.
  EXPECT_FLOAT_EQ(process.FillAmount(), 1.f);
  // With both anchors at the same x the parent's width adds nothing, so sizeDelta alone gives the
  // 600.
  EXPECT_FLOAT_EQ(Rt(*screen->Find("process")).Size().x, 600.f);

  InputField& field = *screen->Find("name")->GetComponent<InputField>();
  EXPECT_EQ(field.Text(), "abcd");
  // The field writes its shortened text into the label, replacing the empty text authored there.
  EXPECT_EQ(field.textComponent->Text(), "abcd");
  EXPECT_EQ(field.textComponent->alignment, Label::Alignment::MiddleLeft);

  Slider& hp = *screen->Find("hp")->GetComponent<Slider>();
  // The authored 7 is held to maxValue 5; at the maximum the fill rect spans the slider's full
  // width of 300.
  EXPECT_FLOAT_EQ(hp.Value(), 5.f);
  EXPECT_FLOAT_EQ(Rt(*screen->Find("hp/Fill")).Size().x, 300.f);
}

// The hook must see the values from the JSON, not the defaults. TweenScale is the only tweener in
// the screen, so there is one entry, even though that component is authored as disabled.
TEST_F(LayoutFileTest, CreationHookRunsWithTheAuthoredSettings) {
  std::vector<std::string> seen;
  Tweener::SetCreationHook([&](Tweener& t) {
    seen.push_back(t.GetNode().Name() + ":" + std::to_string(static_cast<int>(t.triggerType)) + ":" +
                   std::to_string(t.triggerGroup));
  });
  ASSERT_NE(Load(kScreen), nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"btn_fight:3:1"}));
}

// A missing sprite is a soft failure: the node and its Image still load, and the log names the
// path.
TEST_F(LayoutFileTest, MissingSpriteLoadsAndDrawsPlain) {
  log::Capture capture;
  Node* n = Load(R"({"name": "x", "rect": {}, "components": [{"type": "Image", "sprite": "Art/not_there"}]})");
  ASSERT_NE(n, nullptr);
  EXPECT_FALSE(n->GetComponent<Image>()->HasSprite());
  EXPECT_TRUE(capture.Contains("Image: no sprite at \"Art/not_there\""));
}

// A misspelt key must not pass unnoticed: the whole load gives null and the log names the key.
TEST_F(LayoutFileTest, UnknownFieldIsALoadError) {
  log::Capture capture;
  EXPECT_EQ(Load(R"({"name": "x", "rect": {"anchor": [0, 0]}})"), nullptr);
  EXPECT_TRUE(capture.Contains("anchor"));
  // Tweener is the base of the concrete tween components and can't be authored as a type itself.
  EXPECT_EQ(Load(R"({"name": "x", "components": [{"type": "Tweener"}]})"), nullptr);
}
