/*
 * Runs the shop on a working copy of the player's gold. OnOpen copies the gold into curGold,
 * clicks on the cells charge and refund that copy, and OnStart passes the net difference to
 * DataMgr. Awake must have built the live cells from the layout's templates before OnOpen fills
 * them. A selected cell with costGold above 0 was bought, one with 0 came from stock, and OnStart
 * relies on this to decide whether stock is taken.
 */
#include "screens/Prop_View.h"

#include <string>

#include "engine/store/Prefs.h"
#include "engine/ui/RectTransform.h"
#include "game/DataMgr.h"
#include "game/UserData.h"
#include "analytics/points/DoPointManager.h"
#include "screens/ScreenUtil.h"

using namespace screens;

// ---- ToolItem

void ToolItem::Init(Prop_View& view) {
  // Copy has to come first, since the button wired here is one of the copied references. Call it
  // once per cell: with two listeners one press would select and at once unselect.
  IsUse = false;
  propView = &view;
  if (btn) btn->onClick.AddListener([this] { OnClick(); });
}

void ToolItem::SetLock(bool isLock) {
  SetActive(ImgLock, isLock);
  SetActive(InfoRoot, !isLock);
}

// Changes only the display and the flag; gold and costGold are settled in OnClick.
void ToolItem::SetUse(bool isUse) {
  SetActive(go_sign, isUse);
  SetActive(textNum, !isUse);
  IsUse = isUse;
}

void ToolItem::SetPrice(int num) { SetText(tx_gold, std::to_string(num)); }

void ToolItem::SetPosX(float x) {
  if (auto* rect = GetComponent<engine::ui::RectTransform>()) {
    rect->SetAnchoredPosition({x, rect->AnchoredPosition().y});
  } else {
    glm::vec3 p = GetNode().LocalPosition();
    GetNode().SetLocalPosition({x, p.y, p.z});
  }
}

void ToolItem::SetNum(int num) {
  SetActive(ObjNum, num > 0);
  SetText(textNum, std::string("x").append(std::to_string(num)));
}

// With 500 gold and a price of 150, selecting leaves curGold at 350 and costGold at 150;
// unselecting brings back 500 and 0. A cell with stock is selected without touching either.
void ToolItem::OnClick() {
  Prop_View* shop = propView.Get();
  if (shop == nullptr) return;
  // A press on a cell dismisses the first-visit hint, which otherwise keeps OnStart from doing
  // anything.
  shop->CloseNewUser();
  if (!IsUse) {
    if (GetNum() != 0) {
      SetUse(true);
    } else {
      const int price = GetPrice();
      if (shop->CurGold() < price) {
        shop->ShowTips();
      } else {
        SetUse(true);
        costGold = price;
        shop->SetCurGold(shop->CurGold() - price);
      }
    }
  } else {
    SetUse(false);
    // Returns what was really paid; for a selection from stock costGold is 0 and nothing comes
    // back.
    if (costGold > 0) {
      shop->SetCurGold(shop->CurGold() + costGold);
      costGold = 0;
    }
  }
}

// Only widget references are taken; the selection, the price paid and the shop belong to the live
// cell. A new widget must be added here as well, or the live cell never gets it.
void ToolItem::Copy(const ToolItem& other) {
  btn = other.btn;
  tx_gold = other.tx_gold;
  textNum = other.textNum;
  ObjNum = other.ObjNum;
  ObjGoldLabel = other.ObjGoldLabel;
  go_sign = other.go_sign;
  paopao = other.paopao;
  ImgLock = other.ImgLock;
  InfoRoot = other.InfoRoot;
}

void ToolItem::RefreshMenu() {
  const int num = GetNum();
  SetNum(num);
  SetUse(IsUse);
  // The price appears only when a press would cost gold: not selected and nothing in stock.
  const bool priceShown = !IsUse && num <= 0;
  SetActive(ObjGoldLabel, priceShown);
  if (priceShown) {
    Prop_View* shop = propView.Get();
    const bool affordable = shop != nullptr && shop->CurGold() > GetPrice();
    SetColor(tx_gold, affordable ? kBlack : kRedOnLight);
  }
}

int ToolItemRun::GetNum() const { return DataMgr::Instance().userData.tool_run; }
int ToolItemRun::GetPrice() const { return MapConfig::tool_run_cost; }

void ToolItemRun::InitMenu() {
  const bool unlocked = DataMgr::Instance().userData.maxLevel >= MapConfig::unlockTool_run;
  GetNode().SetActive(unlocked);
  SetLock(!unlocked);
  SetPrice(GetPrice());
}

int ToolItemShield::GetNum() const { return DataMgr::Instance().userData.tool_shield; }
int ToolItemShield::GetPrice() const { return MapConfig::tool_shield_cost; }

void ToolItemShield::InitMenu() {
  GetNode().SetActive(true);
  SetLock(false);
  SetPrice(GetPrice());
}

// ---- Prop_View

void Prop_View::Awake() {
  // The :: names the cell class; inside Prop_View the plain name means the template member.
  tool_run = AddToollCellScript<::ToolItemRun>(ToolItemRun.Get());
  tool_shield = AddToollCellScript<::ToolItemShield>(ToolItemShield.Get());
}

void Prop_View::SetCurGold(std::int64_t gold) {
  curGold = gold;
  SetText(tx_totalGold, std::to_string(curGold));
}

void Prop_View::OnOpen() {
  if (engine::Prefs::GetInt(PrefKeys::NewUser_Tools, 0) != 0) {
    SetActive(newUser, false);
  } else {
    SetActive(newUser, true);
    // Saved as soon as the hint is shown, not when it is dismissed, so it appears on one visit
    // only.
    engine::Prefs::SetInt(PrefKeys::NewUser_Tools, 1);
  }
  SetCurGold(DataMgr::Instance().userData.gold);
  SetActive(tips, false);
  if (BtnStart) BtnStart->onClick.AddListener([this] { OnStart(); });
  MarkDefault(BtnStart);
  InitMenu();
  RefreshMenu();
  SetActive(btnVideo, false);
}

void Prop_View::InitMenu() {
  if (tool_run) tool_run->InitMenu();
  if (tool_shield) tool_shield->InitMenu();
  // Must follow the run cell's InitMenu, which switches its node on or off by level. Without that
  // cell the shield stands at x = 0.
  const bool runShown = tool_run && tool_run->GetNode().ActiveSelf();
  if (tool_shield) tool_shield->SetPosX(runShown ? kShieldXBesideRun : 0.f);
}

void Prop_View::RefreshMenu() {
  if (tool_shield) tool_shield->RefreshMenu();
  if (tool_run) tool_run->RefreshMenu();
  RefreshGold();
}

void Prop_View::RefreshGold() { SetText(tx_totalGold, std::to_string(curGold)); }

void Prop_View::ShowTips() { StartRoutine(StartTips(), "StartTips"); }

engine::Routine Prop_View::StartTips() {
  if (engine::Node* t = tips.Get()) {
    t->SetLocalScale({0.f, 0.f, 0.f});
    t->SetLocalPosition({0.f, 0.f, 0.f});
    // Switched off and on again so that a tip already showing starts anew, from scale 0.
    t->SetActive(false);
    t->SetActive(true);
  }
  co_await engine::WaitForSeconds{0.7f};
  SetActive(tips, false);
}

void Prop_View::CloseNewUser() {
  if (IsShown(newUser)) SetActive(newUser, false);
}

void Prop_View::OnStart() {
  if (IsClosing() || IsShown(newUser)) return;
  BeginClose();  // from here on the shop takes no input: the start commits once
  DataMgr& data = DataMgr::Instance();
  engine::Prefs::Group purchase;  // the gold paid and the tool stocks are saved together
  const int level = data.userData.maxLevel;
  // The difference is negative after a purchase: 350 left of 500 gives -150.
  if (curGold != data.userData.gold) data.ChangeGold(curGold - data.userData.gold);
  if (tool_run && tool_run->IsUse) {
    data.tool_run = true;
    Orvex::Manager::DoPointManager::Ince().DoToolRunUse(level);
    // A bought tool was paid for in the difference above, so only a free one reduces the stock.
    if (tool_run->costGold <= 0) data.ChangeTool_run(-1);
  }
  if (tool_shield && tool_shield->IsUse) {
    data.tool_shield = true;
    Orvex::Manager::DoPointManager::Ince().DoToolShieldUse(level);
    if (tool_shield->costGold <= 0) data.ChangeTool_shield(-1);
  }
  // Runs after the tool flags are set, so the callback finds them in DataMgr.
  if (oncomplete) oncomplete();
  Close();
}

void Prop_View::GrantVideoTools(int ty, int num) {
  // The start button stays off until AddTools has added the stock a second later.
  if (BtnStart) BtnStart->SetInteractable(false);
  SetActive(btnVideo, false);
  SetActive(anim, true);
  SetText(anim_tools_text, std::string("x").append(std::to_string(num)));
  StartRoutine(AddTools(ty, num), "AddTools");
}

engine::Routine Prop_View::AddTools(int ty, int num) {
  co_await engine::WaitForSeconds{1.f};
  if (BtnStart) BtnStart->SetInteractable(true);
  DataMgr& data = DataMgr::Instance();
  if (ty == 0) {
    data.ChangeTool_run(num);
  } else {
    data.ChangeTool_shield(num);
  }
  // Shows the new stock; a cell already bought stays selected and keeps its costGold.
  RefreshMenu();
}
