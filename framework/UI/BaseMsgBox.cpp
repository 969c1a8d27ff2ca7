/*
 * Switches touch input with the box's enter and exit; _shown keeps OnDestroy from touching the
 * switch after an exit.
 */
#include "framework/UI/BaseMsgBox.h"

#include "framework/Extends/ExtendInput.h"

void BaseMsgBox::OnEnter() {
  BasePanel::OnEnter();
  Orvex::Extends::ExtendInput::Enabled() = false;
  _shown = true;
}

void BaseMsgBox::OnExit() {
  BasePanel::OnEnter();
  Orvex::Extends::ExtendInput::Enabled() = true;
  _shown = false;
}

void BaseMsgBox::OnDestroy() {
  if (_shown) Orvex::Extends::ExtendInput::Enabled() = true;
  _shown = false;
}
