// The resource folders and the UI configuration table.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "framework/Config/UiCfg.h"
#include "framework/Config/UrlCfg.h"

using Orvex::Config::UiCfg;
using Orvex::Config::UrlCfg;
using namespace Orvex::Manager::UI;

TEST(UrlCfgTest, EachAccessorPutsItsFolderBeforeTheName) {
  struct Case {
    // A plain function pointer is enough because the accessors are static, which lets one loop
    // check them all.
    std::string (*get)(std::string_view);
    const char* expected;
  };
  const Case cases[] = {
      {UrlCfg::GetUIPrefabsPath, "Prefabs/UI/levelMain"}, {UrlCfg::GetTablePath, "Table/levelMain"},
      {UrlCfg::GetMapPath, "Prefabs/Map/levelMain"},      {UrlCfg::GetIconPath, "Arts/Icon/levelMain"},
      {UrlCfg::GetHeroPath, "Prefabs/StickMan/levelMain"}, {UrlCfg::GetSoundPath, "Sound/levelMain"},
      {UrlCfg::GetParticlePath, "Arts/ArtFx/levelMain"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.get("levelMain"), c.expected);
  // An empty name is not rejected; the folder comes back with its trailing slash.
  EXPECT_EQ(UrlCfg::GetSoundPath(""), "Sound/");
}

TEST(UiCfgTest, HoldsEveryPanelOfTheGame) {
  struct Case {
    UiPanel panel;
    UIType type;
    const char* url;
    bool destroyWhenClose;
    bool cache;
  };
  const Case cases[] = {
      {UiPanel::Login, UIType::FullScreen, "login", true, false},
      {UiPanel::LevelMain, UIType::FullScreen, "levelMain", false, true},
      {UiPanel::GameSucess, UIType::FullScreen, "GameSucess", true, false},
      {UiPanel::GameFail, UIType::FullScreen, "GameFail", true, false},
      {UiPanel::ViewQuit, UIType::MsgBox, "ViewQuit", true, true},
      {UiPanel::ViewSetting, UIType::MsgBox, "ViewSetting", true, false},
      {UiPanel::Debug, UIType::MsgBox, "Debug", false, true},
  };
  UiCfg::Load();
  // If loading added to the old contents or failed on panels already present, the second call
  // would bring it out.
  UiCfg::Load();  // loading again rebuilds the same table
  for (const Case& c : cases) {
    // Adds the panel's name to any failure in the loop, which would otherwise not tell which entry
    // was wrong.
    SCOPED_TRACE(ToString(c.panel));
    std::optional<UIInfo> info = UiCfg::GetUIInfo(c.panel);
    // Has to be an ASSERT, since the lines below dereference the optional.
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->UiT, c.type);
    EXPECT_EQ(info->Url, c.url);
    EXPECT_EQ(info->IsDestroyWhenClose, c.destroyWhenClose);
    EXPECT_EQ(info->IsCache, c.cache);
  }
}

TEST(UiCfgTest, APanelWithoutEntryIsLoggedByItsNumber) {
  UiCfg::Load();
  engine::log::Capture logs;
  // The table holds no entry for 7. The lookup answers with an empty optional and an error line,
  // so callers must test the result before using it.
  EXPECT_FALSE(UiCfg::GetUIInfo(static_cast<UiPanel>(7)).has_value());
  EXPECT_TRUE(logs.Has(engine::log::Level::Error, "Error:can't get UIInfo : 7"));
}

TEST(UiEnumTest, NamesAreTheEnumerationNames) {
  EXPECT_EQ(ToString(UiPanel::GameSucess), "GameSucess");
  EXPECT_EQ(ToString(UIType::FullScreen), "FullScreen");
  EXPECT_EQ(ToString(UIType::MsgBox), "MsgBox");
  // A value outside the enumeration falls back to its number in decimal, so it can still be
  // logged.
  EXPECT_EQ(ToString(static_cast<UIType>(5)), "5");
}
