/*
 * Builds resource paths by passing a fixed folder constant and the caller's relative name to
 * StringTool::Combine; it keeps no state, so calls can come in any order.
 */
#include "framework/Config/UrlCfg.h"

#include "framework/Tools/StringTool.h"

namespace Orvex::Config {

using Tools::StringTool;

std::string UrlCfg::GetUIPrefabsPath(std::string_view url) { return StringTool::Combine(UiPrefabPath, url); }
std::string UrlCfg::GetTablePath(std::string_view url) { return StringTool::Combine(TablePath, url); }
// Maps sit below the prefab folder: "Level1" gives "Prefabs/Map/Level1".
std::string UrlCfg::GetMapPath(std::string_view url) { return StringTool::Combine(MapPath, url); }
std::string UrlCfg::GetIconPath(std::string_view url) { return StringTool::Combine(IconPath, url); }
std::string UrlCfg::GetHeroPath(std::string_view url) { return StringTool::Combine(HeroPath, url); }
std::string UrlCfg::GetSoundPath(std::string_view url) { return StringTool::Combine(SoundPath, url); }
// Particles resolve under Arts/, beside the icons, not under Prefabs/.
std::string UrlCfg::GetParticlePath(std::string_view url) { return StringTool::Combine(ParticlePath, url); }

}  // namespace Orvex::Config
