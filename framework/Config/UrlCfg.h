/*
 * Holds the folder of each resource kind in one constant, paired with a static accessor that puts
 * the caller's relative name after it.
 */
#pragma once
// Resource folders below the asset root. Each accessor returns the folder followed by `url`.
#include <string>
#include <string_view>

namespace Orvex::Config {

class UrlCfg {
 public:
  // The trailing slash matters in these constants, because the name follows directly: "Table/" and
  // "a" give "Table/a".
  static constexpr const char* UiPrefabPath = "Prefabs/UI/";
  static constexpr const char* TablePath = "Table/";
  static constexpr const char* MapPath = "Prefabs/Map/";
  static constexpr const char* IconPath = "Arts/Icon/";
  static constexpr const char* HeroPath = "Prefabs/StickMan/";
  static constexpr const char* SoundPath = "Sound/";
  static constexpr const char* ParticlePath = "Arts/ArtFx/";

  // The accessors return an owning string, so the result outlives the buffer that `url` views.
  static std::string GetUIPrefabsPath(std::string_view url);
  static std::string GetTablePath(std::string_view url);
  static std::string GetMapPath(std::string_view url);
  static std::string GetIconPath(std::string_view url);
  static std::string GetHeroPath(std::string_view url);
  static std::string GetSoundPath(std::string_view url);
  static std::string GetParticlePath(std::string_view url);
};

}  // namespace Orvex::Config
