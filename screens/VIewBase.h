#pragma once
// Base of the game's screens opened by UIMgr. A screen lives from its opening until its own
// Close(), which destroys its object; it is never hidden or reused.
//
// A screen class names itself for UIMgr with a static ClassName() (its plain class name, the
// key of UIMgr::preDic) and returns the same text from TypeName(), under which it is registered
// for layouts:
//   class GameVIew : public VIewBase {
//    public:
//     static constexpr const char* ClassName() { return "GameVIew"; }
//     const char* TypeName() const override { return ClassName(); }
//   };
#include <string>

#include "engine/core/Component.h"

class VIewBase : public engine::Component {
 public:
  static constexpr const char* ClassName() { return "VIewBase"; }
  const char* TypeName() const override { return ClassName(); }

  // BeginClose and OnClose, then destroys the screen's object (at the end of the frame).
  // Closing a screen that already closed does nothing.
  virtual void Close();
  // Builds the screen; called by Open.
  virtual void OnOpen() {}
  virtual void OnClose() {}
  // The screen's class name.
  virtual std::string GetPreName() const { return TypeName(); }

  // Moves the screen's node in front of its siblings (drawn last), then OnOpen.
  void Open();

  // True once Close has run (its object is then on its way out).
  bool IsClosed() const { return _closed; }

  // The screen starts to close: from this moment it takes no input, however this frame's
  // presses, releases and shortcut keys fall, so each of its buttons acts at most once per
  // opening. Close starts with it; a screen that closes with an animation, or that goes with a
  // scene reload, calls it as that begins.
  void BeginClose();
  bool IsClosing() const { return _closing; }

 private:
  bool _closed = false;
  bool _closing = false;
};
