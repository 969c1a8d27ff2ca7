/*
 * Checks the image, input field and slider widgets, and the tween library acting on widget
 * properties. Some tests call setters directly; others feed pointer, key or text input and step
 * the app, so that the event system finds the target and passes the input on. Listeners append to
 * vectors, which lets a test check the order and number of notifications as well as the final
 * value. Input reaches a widget only when the scene has an EventSystem node, so tests that need
 * one create it.
 */
#include "UiFixture.h"

#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/Slider.h"

using namespace engine;
using namespace engine::ui;

TEST(ImageTest, FillAmountClampsToTheUnitRange) {
  const std::pair<float, float> cases[] = {{-0.5f, 0.f}, {0.f, 0.f}, {0.4f, 0.4f}, {1.f, 1.f}, {1.7f, 1.f}};
  Image image;
  for (auto [in, out] : cases) {
    image.SetFillAmount(in);
    EXPECT_FLOAT_EQ(image.FillAmount(), out) << in;
  }
}

TEST(ImageTest, FilledRectShrinksFromTheOrigin) {
  struct Case {
    Image::FillMethod method;
    int origin;
    Rect expected;
  };
  // At 0.25 the kept strip is 200 * 0.25 = 50 wide or 100 * 0.25 = 25 high, held against the left
  // or bottom edge for origin 0 and the right or top for 1. A radial fill cannot be given as a
  // smaller rectangle, so it keeps the full one.
  const Rect full{{0, 0}, {200, 100}};
  const Case cases[] = {
      {Image::FillMethod::Horizontal, 0, {{0, 0}, {50, 100}}},
      {Image::FillMethod::Horizontal, 1, {{150, 0}, {200, 100}}},
      {Image::FillMethod::Vertical, 0, {{0, 0}, {200, 25}}},
      {Image::FillMethod::Vertical, 1, {{0, 75}, {200, 100}}},
      {Image::FillMethod::Radial360, 0, full},
  };
  Image image;
  image.type = Image::Type::Filled;
  image.SetFillAmount(0.25f);
  for (const Case& c : cases) {
    image.fillMethod = c.method;
    image.fillOrigin = c.origin;
    EXPECT_EQ(image.FilledRect(full), c.expected) << static_cast<int>(c.method) << "/" << c.origin;
  }
  image.type = Image::Type::Simple;
  EXPECT_EQ(image.FilledRect(full), full);
}

TEST_F(UiTest, MissingSpriteIsLoggedAndTheImageStillDraws) {
  // Must exist before SetSprite, or the warning is logged with nothing recording it.
  log::Capture capture;
  Node& n = AddImage("icon", nullptr, {0, 0}, {10, 10});
  Image& image = *n.GetComponent<Image>();
  image.SetColor({0, 1, 0, 1});
  image.SetSprite("Art/no_such_picture");
  EXPECT_FALSE(image.HasSprite());
  EXPECT_TRUE(capture.Has(log::Level::Warning, "Image: no sprite at \"Art/no_such_picture\"; drawing a plain rectangle"));
  std::vector<DrawItem> items = BuildDrawList();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].color, glm::vec4(0, 1, 0, 1));
}

namespace {

class InputFieldTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    scene.CreateNode("EventSystem").AddComponent<EventSystem>();
    Node& n = AddImage("name", nullptr, {0, 0}, {400, 80});
    Node& text = Add("Text", &n, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    Node& hint = Add("Placeholder", &n, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    // The label references are filled in before the field is added, so it has both from the start.
    auto f = std::make_unique<InputField>();
    f->textComponent = Ref<Label>(&text.AddComponent<Label>());
    f->placeholder = Ref<Graphic>(&hint.AddComponent<Label>());
    field = static_cast<InputField*>(&n.AddComponent(std::move(f)));
    field->onValueChanged.AddListener([this](const std::string& t) { changes.push_back(t); });
    field->onEndEdit.AddListener([this](const std::string& t) { ended.push_back(t); });
  }
  Label& Shown() { return *field->textComponent; }
  InputField* field = nullptr;
  std::vector<std::string> changes, ended;
};

}  // namespace

TEST_F(InputFieldTest, TakesFocusOnClickAndTypedTextFromTheEventSystem) {
  EventSystem::FeedText("lost");  // nothing focused: dropped
  app.Step(0.016f);
  EXPECT_EQ(field->Text(), "");
  EXPECT_TRUE(field->placeholder->Enabled());

  PointerDown({540, 960});
  PointerUp({540, 960});
  EXPECT_TRUE(field->IsFocused());
  EventSystem::FeedText("ab");
  EventSystem::FeedText("c");
  EventSystem::FeedBackspace();
  app.Step(0.016f);
  EXPECT_EQ(field->Text(), "ab");
  EXPECT_EQ(Shown().Text(), "ab");
  EXPECT_FALSE(field->placeholder->Enabled());
  // One report per feed, not per character, in the order fed, even though the three were handled
  // in a single step.
  EXPECT_EQ(changes, (std::vector<std::string>{"ab", "abc", "ab"}));

  // Enter ends editing; so does pressing elsewhere.
  Input::FeedKeyDown(Key::Enter);
  app.Step(0.016f);
  EXPECT_FALSE(field->IsFocused());
  EXPECT_EQ(ended, (std::vector<std::string>{"ab"}));
  PointerDown({540, 960});
  PointerUp({540, 960});
  // The field covers (340, 920) to (740, 1000), so this press is outside, and pressing down is
  // enough to end editing. Nothing was typed this time, yet the end is still reported.
  PointerDown({10, 10});
  EXPECT_FALSE(field->IsFocused());
  EXPECT_EQ(ended.size(), 2u);
}

TEST_F(InputFieldTest, CharacterLimitCountsCharactersNotBytes) {
  field->SetCharacterLimit(3);
  // Three characters are kept, which is four bytes. The second Backspace must remove both bytes of
  // the accented letter, or broken UTF-8 would remain. A hex escape takes in following hex digits,
  // so a letter from a to f right after it would change the text.
  field->SetText("h\xC3\xA9llo");  // "héllo"
  EXPECT_EQ(field->Text(), "h\xC3\xA9l");
  field->Backspace();
  field->Backspace();
  EXPECT_EQ(field->Text(), "h");
  // Zero means no limit.
  field->SetCharacterLimit(0);
  field->Type("ello world");
  EXPECT_EQ(field->Text(), "hello world");
}

TEST_F(InputFieldTest, ContentTypesFilterWhatCanBeEntered) {
  struct Case {
    InputField::ContentType type;
    const char* typed;
    const char* kept;
    const char* shown;
  };
  // Rejected characters are dropped and the rest close up: in the integer row the later minus, the
  // dot and the x go, leaving -1234. The decimal row keeps its first dot. The password has six
  // characters in seven bytes and shows six stars.
  const Case cases[] = {
      {InputField::ContentType::Standard, "a b\n1", "a b1", "a b1"},
      {InputField::ContentType::IntegerNumber, "-12-3.4x", "-1234", "-1234"},
      {InputField::ContentType::DecimalNumber, "3.1.4", "3.14", "3.14"},
      {InputField::ContentType::Alphanumeric, "ab_c 9!", "abc9", "abc9"},
      {InputField::ContentType::EmailAddress, "me @x.io", "me@x.io", "me@x.io"},
      {InputField::ContentType::Password, "s3cr\xC3\xA9t", "s3cr\xC3\xA9t", "******"},
  };
  for (const Case& c : cases) {
    // Emptied under the old type, so no text from the previous row meets the new filter.
    field->SetText("");
    field->contentType = c.type;
    field->SetText(c.typed);
    EXPECT_EQ(field->Text(), c.kept) << c.typed;
    EXPECT_EQ(Shown().Text(), c.shown) << c.typed;
  }
}

TEST_F(UiTest, SliderClampsRoundsAndReportsChanges) {
  Node& n = Add("hp", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 40}});
  Node& fill = Add("Fill", &n, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  auto s = std::make_unique<Slider>();
  s->fillRect = Ref<RectTransform>(&Rt(fill));
  s->maxValue = 10.f;
  Slider& slider = static_cast<Slider&>(n.AddComponent(std::move(s)));
  std::vector<float> seen;
  slider.onValueChanged.AddListener([&](float v) { seen.push_back(v); });

  slider.SetValue(4.f);
  EXPECT_FLOAT_EQ(slider.NormalizedValue(), 0.4f);
  EXPECT_FLOAT_EQ(Rt(fill).ScreenRect().Width(), 160.f);
  slider.SetValue(25.f);
  EXPECT_FLOAT_EQ(slider.Value(), 10.f);
  slider.SetValue(10.f);  // unchanged: no report
  slider.SetValueWithoutNotify(-3.f);
  EXPECT_FLOAT_EQ(slider.Value(), 0.f);
  slider.wholeNumbers = true;
  slider.SetValue(6.6f);
  EXPECT_FLOAT_EQ(slider.Value(), 7.f);
  // The clamped or rounded value is what gets reported: 25 arrives as 10 and 6.6 as 7. The silent
  // set to 0 is absent.
  EXPECT_EQ(seen, (std::vector<float>{4.f, 10.f, 7.f}));

  // Pressing along the bar sets the value at that point.
  scene.CreateNode("EventSystem").AddComponent<EventSystem>();
  // Gives the press something to hit, since the raycast finds graphics.
  n.AddComponent<Image>();
  PointerDown({340 + 100, 960});
  // The bar runs from x 340 to 740, so 440 is 100 / 400 = 0.25 of it, or 2.5, and the half rounds
  // up to 3.
  EXPECT_FLOAT_EQ(slider.Value(), 3.f);  // a quarter of the way, rounded
}

// The tween library drives the toolkit's fill, group alpha and colour properties.
TEST_F(UiTest, TweenLibraryDrivesFillAlphaAndColour) {
  Node& n = AddImage("bar", nullptr, {0, 0}, {100, 10});
  Image& image = *n.GetComponent<Image>();
  auto& group = n.AddComponent<CanvasGroup>();
  image.SetFillAmount(0.f);
  Tweens::Fill(image, 1.f, 0.2f);
  Tweens::Fade(group, 0.f, 0.2f);
  Tweens::Colour(image, glm::vec4(1, 0, 0, 1), 0.2f);
  // Five frames make 0.1 s, half the duration. The later ten pass the end, where values must land
  // exactly on their targets.
  app.Run(5, 0.02f);
  EXPECT_NEAR(image.FillAmount(), 0.5f, 1e-4f);
  EXPECT_NEAR(group.Alpha(), 0.5f, 1e-4f);
  EXPECT_NEAR(image.Color().g, 0.5f, 1e-4f);
  app.Run(10, 0.02f);
  EXPECT_FLOAT_EQ(image.FillAmount(), 1.f);
  // A fully transparent group still leaves its image in the draw list, which is why index 0
  // exists.
  EXPECT_FLOAT_EQ(BuildDrawList()[0].color.a, 0.f);
  // The tweens refer to components of this test's scene and must not outlive it.
  Tweens::KillAll();
}
