/*
 * Runs a screen's opening and closing; _closed is set before OnClose, so a nested Close returns at
 * once.
 */
#include "screens/VIewBase.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "screens/ScreenUtil.h"

void VIewBase::Close() {
  if (_closed) return;
  BeginClose();
  _closed = true;
  OnClose();
  engine::Destroy(GetNode());
}

void VIewBase::BeginClose() {
  _closing = true;
  screens::RefuseInput(GetNode());
}

void VIewBase::Open() {
  GetNode().SetAsLastSibling();
  OnOpen();
}
