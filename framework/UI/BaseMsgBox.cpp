#include "framework/UI/BaseMsgBox.h"

#include "framework/Extends/ExtendInput.h"

void BaseMsgBox::OnEnter() {
  BasePanel::OnEnter();
  Orvex::Extends::ExtendInput::Enabled = false;
}

void BaseMsgBox::OnExit() {
  BasePanel::OnEnter();
  Orvex::Extends::ExtendInput::Enabled = true;
}
