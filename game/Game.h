#pragma once
// The scene's entry component: at every load of the scene "Level" it boots the managers in a
// fixed order, then drives the timer manager once per frame. Pause and quit do nothing.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

class UINodeRoot;

class Game : public engine::Component {
 public:
  static constexpr const char* ClassName() { return "Game"; }
  const char* TypeName() const override { return ClassName(); }

  // The boot: UI configuration, tables, network, the panel root, models, analytics, ads and
  // the main panel.
  void Start() override;
  // TimeManger's Update while the loop runs.
  void Update() override;
  void StartLoop() { _isRunLoop = true; }
  bool IsRunLoop() const { return _isRunLoop; }

  engine::Ref<UINodeRoot> UIRoot;

 private:
  bool _isRunLoop = false;
};
