/*
 * Opens and closes screens, setting the closed flag first so OnClose cannot re-enter through
 * UIMgr.
 */
#include "screens/VIewBase.h"

#include "engine/core/Node.h"
#include "engine/core/Scene.h"

void VIewBase::Close() {
  _closed = true;
  OnClose();
  engine::Destroy(GetNode());
}

void VIewBase::Open() {
  GetNode().SetAsLastSibling();
  OnOpen();
}
