#pragma once
// The game's screen manager, one per loaded scene: opens screens by class from their layouts
// under "UI_View/", remembers the last screen of each class, and shows the frame rate.
//
// Open<T> of a class without a row in preDic, or whose layout is missing, broken or lacks a T
// component, logs an error naming the class (and the layout), builds and stores no screen and
// returns nullptr.
#include <concepts>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/EngineState.h"
#include "engine/core/Node.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "screens/VIewBase.h"

template <class T>
concept ScreenClass = std::derived_from<T, VIewBase> && requires {
  { T::ClassName() } -> std::convertible_to<std::string_view>;
};

class UIMgr : public engine::Component {
 public:
  const char* TypeName() const override { return "UIMgr"; }

  // The most recently created manager; nullptr once it is gone.
  static UIMgr* Instance() { return InstanceSlot().Get(); }

  // Fills preDic with the five screens of the game.
  UIMgr();

  // A new screen of class T under root, filling it, in front of the others, built (OnOpen)
  // before this returns; stored in viewDic. nullptr on failure (see above).
  template <ScreenClass T>
  T* Open() {
    const std::string name = T::ClassName();
    engine::Node* node = BuildScreen(name);
    if (node == nullptr) return nullptr;
    T* screen = node->GetComponent<T>();
    if (screen == nullptr) {
      DiscardScreen(*node, name);
      return nullptr;
    }
    node->SetAsLastSibling();
    screen->Open();
    viewDic[name] = engine::Ref<VIewBase>(screen);
    return screen;
  }

  // Closes the last screen of class T opened, if it still exists.
  template <ScreenClass T>
  void Close() {
    CloseByName(T::ClassName());
  }

  // Becomes Instance and asks for a target frame rate of 1000.
  void Awake() override;
  // Shows "fps = " and the frame rate rounded up.
  void Update() override;

  engine::Ref<engine::Node> root;
  engine::Ref<engine::ui::Label> LabelFps;
  // Class name -> last screen of that class opened (empty once that screen is gone).
  std::map<std::string, engine::Ref<VIewBase>, std::less<>> viewDic;
  // Class name -> layout name under "UI_View/".
  std::map<std::string, std::string> preDic;

  static constexpr int kTargetFrameRate = 1000;

 private:
  // Loads and places the layout of screen class `name` under root; nullptr (logged) on failure.
  engine::Node* BuildScreen(const std::string& name);
  void DiscardScreen(engine::Node& node, const std::string& name);
  void CloseByName(const std::string& name);

  // The instance served (a part of the engine state).
  static engine::Ref<UIMgr>& InstanceSlot() { return engine::EngineState::Value<UIMgr, engine::Ref<UIMgr>>(); }
  // The frame time the fps text was last made for, and that text (frames of one length
  // show the same text: it is made once).
  float _fpsFrameSeconds = 0.f;
  std::string _fpsText;
};

// "fps = " followed by the smallest whole number not below 1 / frameSeconds (a few millionths
// of slack absorb the rounding of the frame time); "" for a frame without duration.
std::string FpsText(float frameSeconds);
