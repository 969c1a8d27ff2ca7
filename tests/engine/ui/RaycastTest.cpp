#include "UiFixture.h"

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Raycaster.h"

using namespace engine;
using namespace engine::ui;

namespace {

// Three overlapping squares around the screen centre: back (big), then front and a child of
// front, drawn in that order; the point (540, 960) lies in all of them.
class RaycastTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    back = &AddImage("back", nullptr, {0, 0}, {600, 600});
    front = &AddImage("front", nullptr, {0, 0}, {300, 300});
    child = &AddImage("child", front, {0, 0}, {100, 100});
  }
  static std::string HitName(glm::vec2 p) {
    Graphic* g = Raycast(p);
    return g ? g->GetNode().Name() : "none";
  }
  Node* back = nullptr;
  Node* front = nullptr;
  Node* child = nullptr;
  const glm::vec2 centre{540, 960};
};

}  // namespace

TEST_F(RaycastTest, PicksTheTopmostTargetUnderThePoint) {
  EXPECT_EQ(HitName(centre), "child");
  EXPECT_EQ(HitName({540 + 100, 960}), "front");   // outside the child
  EXPECT_EQ(HitName({540 + 250, 960}), "back");    // outside front
  EXPECT_EQ(HitName({10, 10}), "none");
  // Later siblings are on top: moving back to the end puts it over front.
  back->SetAsLastSibling();
  EXPECT_EQ(HitName(centre), "back");
}

TEST_F(RaycastTest, AllHitsComeTopmostFirst) {
  std::vector<Graphic*> hits = RaycastAll(centre);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0]->GetNode().Name(), "child");
  EXPECT_EQ(hits[1]->GetNode().Name(), "front");
  EXPECT_EQ(hits[2]->GetNode().Name(), "back");
}

// Each way of taking elements out of the raycast, and what is hit instead at the centre.
struct SkipCase {
  const char* what;
  std::function<void(RaycastTest&, Node& back, Node& front, Node& child)> apply;
  const char* expected;
};

class RaycastSkipTest : public RaycastTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(RaycastSkipTest, FallsThroughToWhatLiesBelow) {
  GetParam().apply(*this, *back, *front, *child);
  EXPECT_EQ(HitName(centre), GetParam().expected) << GetParam().what;
}

const SkipCase kSkipCases[] = {
    {"child not a raycast target", [](auto&, Node&, Node&, Node& c) { c.GetComponent<Graphic>()->SetRaycastTarget(false); }, "front"},
    {"child inactive", [](auto&, Node&, Node&, Node& c) { c.SetActive(false); }, "front"},
    {"front inactive hides its child too", [](auto&, Node&, Node& f, Node&) { f.SetActive(false); }, "back"},
    {"child image disabled", [](auto&, Node&, Node&, Node& c) { c.GetComponent<Graphic>()->SetEnabled(false); }, "front"},
    {"front without graphic still has its child", [](auto&, Node&, Node& f, Node&) {
       f.GetComponent<Graphic>()->SetRaycastTarget(false);
     }, "child"},
    {"group not blocking raycasts", [](auto&, Node&, Node& f, Node&) { f.AddComponent<CanvasGroup>().SetBlocksRaycasts(false); }, "back"},
    {"group fully transparent", [](auto&, Node&, Node& f, Node&) { f.AddComponent<CanvasGroup>().SetAlpha(0.f); }, "back"},
    {"group faint but visible", [](auto&, Node&, Node& f, Node&) { f.AddComponent<CanvasGroup>().SetAlpha(0.05f); }, "child"},
    {"group disabled has no effect", [](auto&, Node&, Node& f, Node&) {
       auto& g = f.AddComponent<CanvasGroup>();
       g.SetBlocksRaycasts(false);
       g.SetEnabled(false);
     }, "child"},
    {"transparent image still catches", [](auto&, Node&, Node&, Node& c) {
       c.GetComponent<Graphic>()->SetAlpha(0.f);
     }, "child"},
    {"child moved away from the point", [](auto&, Node&, Node&, Node& c) { c.SetLocalPosition({120, 0, 0}); }, "front"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RaycastSkipTest, ::testing::ValuesIn(kSkipCases));

TEST_F(RaycastTest, CanvasesStackBySortOrder) {
  Node& overlayNode = scene.CreateNode("Overlay");
  auto& overlay = overlayNode.AddComponent<Canvas>();
  AddImage("popup", &overlayNode, {0, 0}, {50, 50});
  EXPECT_EQ(HitName(centre), "popup");  // equal sort order: the later canvas is on top
  overlay.SetSortOrder(-1);
  EXPECT_EQ(HitName(centre), "child");
  overlayNode.SetActive(false);
  overlay.SetSortOrder(5);
  EXPECT_EQ(HitName(centre), "child");
}

TEST_F(RaycastTest, RootCanvasesComeBySortOrderThenEnableOrder) {
  // The fixture's canvas (sort order 0) is enabled first.
  auto add = [&](const char* name, int order, Node* parent = nullptr) -> Canvas& {
    Node& n = scene.CreateNode(name, parent);
    auto& c = n.AddComponent<Canvas>();
    c.SetSortOrder(order);
    return c;
  };
  add("b", 2);
  Canvas& c = add("c", 0);
  add("d", -1);
  add("e", 2);
  add("nested", -5, canvasNode);  // not a root: laid out inside its parent canvas
  auto names = [] {
    std::vector<std::string> out;
    for (Canvas* k : Canvas::RootsInDrawOrder()) out.push_back(k->GetNode().Name());
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"d", "Canvas", "c", "b", "e"}));
  c.SetEnabled(false);
  c.SetEnabled(true);  // enabled again: last among its equals
  canvas->SetSortOrder(3);
  EXPECT_EQ(names(), (std::vector<std::string>{"d", "c", "b", "e", "Canvas"}));
  // The raycast follows the same order: the topmost canvas with a target under the point wins.
  AddImage("popup", &c.GetNode(), {0, 0}, {50, 50});
  EXPECT_EQ(HitName(centre), "child");
  c.SetSortOrder(4);
  EXPECT_EQ(HitName(centre), "popup");
}

TEST_F(RaycastTest, DrawListIsInHierarchyOrderWithGroupAlpha) {
  front->AddComponent<CanvasGroup>().SetAlpha(0.5f);
  child->GetComponent<Graphic>()->SetColor({1, 0, 0, 0.5f});
  std::vector<DrawItem> items = BuildDrawList();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].graphic->GetNode().Name(), "back");
  EXPECT_EQ(items[1].graphic->GetNode().Name(), "front");
  EXPECT_EQ(items[2].graphic->GetNode().Name(), "child");
  EXPECT_FLOAT_EQ(items[1].color.a, 0.5f);
  EXPECT_FLOAT_EQ(items[2].color.a, 0.25f);
  EXPECT_EQ(items[2].screenRect, (Rect{{490, 910}, {590, 1010}}));
  EXPECT_FLOAT_EQ(child->GetComponent<Graphic>()->DrawColor().a, 0.25f);
}
