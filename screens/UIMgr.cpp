/*
 * Builds screens from their layouts and keeps the frame rate label current. Open<T> calls
 * BuildScreen to load and place the node, then either DiscardScreen, when the component is absent,
 * or the screen's own Open before storing it in viewDic. CloseByName later finds the screen there
 * by the same class name.
 */
#include "screens/UIMgr.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "screens/ScreenTypes.h"

namespace {
constexpr const char* kViewFolder = "UI_View/";
}

UIMgr::UIMgr() {
  preDic = {
      {"GameVIew", "Game_View"},
      {"Settlement_View", "Settlement_View"},
      {"Settings_View", "Settings_View"},
      {"Revive_View", "Revive_View"},
      {"Prop_View", "Prop_View"},
  };
}

void UIMgr::Awake() {
  InstanceSlot() = this;
  engine::Time::SetTargetFrameRate(kTargetFrameRate);
}

void UIMgr::Update() {
  if (!LabelFps) return;
  const float frameSeconds = engine::Time::UnscaledDeltaTime();
  if (frameSeconds != _fpsFrameSeconds) {
    _fpsFrameSeconds = frameSeconds;
    _fpsText = FpsText(frameSeconds);
  }
  // An empty text, from a frame without duration, leaves the last reading in place.
  if (!_fpsText.empty() && LabelFps->Text() != _fpsText) LabelFps->SetText(_fpsText);
}

engine::Node* UIMgr::BuildScreen(const std::string& name) {
  auto row = preDic.find(name);
  if (row == preDic.end()) {
    engine::log::Error("UIMgr: no layout for screen " + name);
    return nullptr;
  }
  RegisterScreenTypes();
  const std::string path = kViewFolder + row->second;
  auto prefab = engine::Resources::Load<engine::Prefab>(path);
  if (!prefab) {
    engine::log::Error("UIMgr: cannot load layout " + path + " for screen " + name);
    return nullptr;
  }
  engine::Node* node = engine::Instantiate(prefab, root.Get());
  if (node == nullptr) {
    engine::log::Error("UIMgr: cannot build layout " + path + " for screen " + name);
    return nullptr;
  }
  node->SetParent(root.Get());
  node->SetLocalScale({1.f, 1.f, 1.f});
  node->SetLocalEulerAngles({0.f, 0.f, 0.f});
  node->SetLocalPosition({0.f, 0.f, 0.f});
  // Zero offsets put the rect's edges on its anchors, so a layout stretched over its parent fills
  // root.
  if (auto* rect = node->GetComponent<engine::ui::RectTransform>()) {
    rect->SetOffsetMin({0.f, 0.f});
    rect->SetOffsetMax({0.f, 0.f});
  }
  return node;
}

void UIMgr::DiscardScreen(engine::Node& node, const std::string& name) {
  // The row exists, since BuildScreen has already found it, so indexing adds nothing to preDic.
  engine::log::Error(std::string("UIMgr: layout ") + kViewFolder + preDic[name] + " has no " + name + " component");
  engine::DestroyImmediate(node);
}

void UIMgr::CloseByName(const std::string& name) {
  auto it = viewDic.find(name);
  if (it == viewDic.end()) return;
  VIewBase* screen = it->second.Get();
  if (screen == nullptr || screen->IsClosed()) return;
  screen->Close();
}

std::string FpsText(float frameSeconds) {
  // Written as a negation so that NaN is refused too.
  if (!(frameSeconds > 0.f)) return {};
  // The cap keeps the cast to long long in range for tiny frame times.
  const double rate = std::min(1.0 / static_cast<double>(frameSeconds), 1e9);
  // A float 0.01 gives about 100.000002, which would round up to 101; the slack brings it to
  // 99.999, hence 100. A frame of 0.03 gives 34.
  return "fps = " + std::to_string(static_cast<long long>(std::ceil(rate - 1e-5 * rate)));
}
