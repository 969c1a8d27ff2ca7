/*
 * Connects the OK button to the log and switches from the panel to the chat object after sign-in.
 */
#include "framework/UI/ViewLogin.h"

#include "framework/Extends/LoggerOut.h"

void ViewLogin::OnEnter() {
  BasePanel::OnEnter();
  // Entering again with the same button adds no second listener; if BtnOK has changed, the
  // listener moves from the old button to the new one.
  if (!BtnOK || _wired == BtnOK) return;
  if (engine::ui::Button* old = _wired.Get()) old->onClick.RemoveListener(_listener);
  _listener = BtnOK->onClick.AddListener(*this, [this] { OnBtnOK(); });  // ends with this panel
  _wired = BtnOK;
}

void ViewLogin::OnBtnOK() {
  Orvex::Extends::LoggerOut::Info(InputName ? InputName->Text() : std::string());
}

void ViewLogin::OnLoginSuc() {
  GetNode().SetActive(false);
  if (ObjChat) ObjChat->SetActive(true);
}
