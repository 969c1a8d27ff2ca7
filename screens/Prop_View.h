#pragma once
// The tool shop before a level (from maxLevel 6 on): one cell per tool, each taken free from
// the stock or bought with the shop's working gold. Nothing is committed until the start
// button: then the gold is paid, the per-run tool flags set and used stock taken.
#include <cstdint>
#include <functional>

#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "screens/VIewBase.h"

class Prop_View;

// One cell of the shop. The layout carries a plain ToolItem with the widget references; the
// shop adds the live cell of the tool's class on the same node and copies them over.
class ToolItem : public engine::Component {
 public:
  static constexpr const char* ClassName() { return "ToolItem"; }
  const char* TypeName() const override { return ClassName(); }

  // Stock and price of the cell's tool (0 in the base).
  virtual int GetNum() const { return 0; }
  virtual int GetPrice() const { return 0; }

  // Clears the selection, keeps the shop and wires the cell's button to OnClick.
  void Init(Prop_View& view);
  // Lock picture shown and the price/stock info hidden when locked; the reverse when not.
  void SetLock(bool isLock);
  // Check mark shown and the count hidden when selected.
  void SetUse(bool isUse);
  bool IsGoldUse() const { return costGold > 0; }
  void SetPrice(int num);
  // Layout x of the cell (its y kept).
  void SetPosX(float x);
  // Stock badge shown when num > 0; count text "x" + num.
  void SetNum(int num);
  // Select (free from stock, or bought when the working gold allows) or unselect (gold back).
  void OnClick();
  // Takes the nine widget references of `other`.
  void Copy(const ToolItem& other);
  void RefreshMenu();

  engine::Ref<engine::ui::Button> btn;
  engine::Ref<engine::ui::Label> tx_gold;
  engine::Ref<engine::ui::Label> textNum;
  engine::Ref<engine::Node> ObjNum;
  engine::Ref<engine::Node> ObjGoldLabel;
  engine::Ref<engine::Node> go_sign;
  engine::Ref<engine::Node> paopao;
  engine::Ref<engine::Node> ImgLock;
  engine::Ref<engine::Node> InfoRoot;
  int costGold = 0;
  bool IsUse = false;
  engine::Ref<Prop_View> propView;
};

class ToolItemRun : public ToolItem {
 public:
  static constexpr const char* ClassName() { return "ToolItemRun"; }
  const char* TypeName() const override { return ClassName(); }
  int GetNum() const override;
  int GetPrice() const override;
  // Shown and unlocked from maxLevel 10 on; price 300.
  void InitMenu();
};

class ToolItemShield : public ToolItem {
 public:
  static constexpr const char* ClassName() { return "ToolItemShield"; }
  const char* TypeName() const override { return ClassName(); }
  int GetNum() const override;
  int GetPrice() const override;
  // Always shown and unlocked; price 150.
  void InitMenu();
};

class Prop_View : public VIewBase {
 public:
  static constexpr const char* ClassName() { return "Prop_View"; }
  const char* TypeName() const override { return ClassName(); }

  // Makes the live cells from the two templates.
  void Awake() override;
  void OnOpen() override;

  // Keeps the completion callback.
  void Init(std::function<void()> onComplete) { oncomplete = std::move(onComplete); }
  void InitMenu();
  void RefreshMenu();
  void RefreshGold();
  // Shows the short-of-gold tip for 0.7 s (restarting a tip already showing).
  void ShowTips();
  void CloseNewUser();
  // The start button: pays, equips, takes stock, completes and closes. Ignored while the
  // first-visit hint shows.
  void OnStart();
  // The video reward (never granted in this build): num tools of kind ty (0 flash-run, else
  // shield) after the reward animation.
  void GrantVideoTools(int ty, int num);

  // A live cell of class T on the template's node, taking the template's widgets; the template
  // component is switched off.
  template <class T>
  T* AddToollCellScript(ToolItem* cellTemplate) {
    if (cellTemplate == nullptr) return nullptr;
    T& cell = cellTemplate->GetNode().AddComponent<T>();
    cell.Copy(*cellTemplate);
    cell.Init(*this);
    cellTemplate->SetEnabled(false);
    return &cell;
  }

  std::int64_t CurGold() const { return curGold; }
  // Also shows the value in tx_totalGold.
  void SetCurGold(std::int64_t gold);

  engine::Ref<engine::ui::Button> BtnStart;
  engine::Ref<engine::ui::Label> tx_totalGold;
  engine::Ref<ToolItem> ToolItemRun;
  engine::Ref<ToolItem> ToolItemShield;
  engine::Ref<::ToolItemRun> tool_run;
  engine::Ref<::ToolItemShield> tool_shield;
  std::function<void()> oncomplete;
  engine::Ref<engine::Node> newUser;
  engine::Ref<engine::Node> tips;
  engine::Ref<engine::ui::Button> btnVideo;
  engine::Ref<engine::Node> anim;
  engine::Ref<engine::ui::Label> anim_tools_text;
  engine::Ref<engine::Node> tool_run_video, tool_shield_video, anim_run, anim_shield;
  engine::Ref<engine::ui::Label> tx_tool_num_video;
  std::int64_t curGold = 0;

  static constexpr float kShieldXBesideRun = -145.f;

 private:
  engine::Routine StartTips();
  engine::Routine AddTools(int ty, int num);
};
