/*
 * Groups the names and codes used for analytics under one struct that has no data members of its
 * own. Most of it is compile-time text and numbered enums. The exception is AdjustData, whose
 * strings are filled at run time: Load writes them into the instance that Current returns, so
 * readers see empty tokens until a load has succeeded.
 */
#pragma once
// The game's constant vocabulary: analytics event and parameter names, ad and screen codes.
#include <string>
#include <string_view>

struct Defines {
  struct Path {};
  struct Name {};

  // Event names in the capitalised style, with the numeric codes that go with ads, levels, pauses,
  // views and misses. Game_revive_coin differs from FirebaseData::game_revive_coin only in its
  // first letter, so the two are distinct events wherever case counts.
  struct SenData {
    static constexpr const char* Dau = "Dau";
    static constexpr const char* Game_Clevel = "Game_Clevel";
    static constexpr const char* Game_Pause = "Game_Pause";
    static constexpr const char* Game_Enterface = "Game_Enterface";
    static constexpr const char* Game_revive_coin = "Game_revive_coin";
    static constexpr const char* Ads = "Ads";
    static constexpr const char* Game_Miss = "Game_Miss";
    static constexpr const char* InfScore = "InfScore";

    // The enumerators here and below carry explicit numbers, so reordering them changes nothing,
    // whereas renumbering changes the meaning of any code already recorded.
    enum class AdTrigger { normal = 0, replay = 1, settlement = 2, tools = 3 };
    enum class AdScene { video = 0, interstitial = 1, banner = 2 };
    enum class AdState { request = 0, open = 1, click = 2, finish = 3, close = 4 };
    // The outcome is split in two: finish (1) is a completed level and fail (2) a lost one, just
    // as FirebaseData has separate success and failed names.
    enum class LevelState { start = 0, finish = 1, fail = 2 };
    enum class PauseState { click = 0, resume = 1, home = 2 };
    // Screens are numbered from 0 without gaps; a new one can take 6 without disturbing the
    // existing codes.
    enum class ViewTrigger {
      Main_View = 0,
      Game_View = 1,
      Settlement_View = 2,
      Paused_View = 3,
      Settings_View = 4,
      Revive_View = 5,
    };
    enum class MissType { input_miss = 0, enemy_atk = 1 };
  };

  // Analytics parameter names.
  struct FirebaseParam {
    // These texts are keys, so changing one starts a new parameter instead of renaming the old.
    // Their spelling is mixed: "trackerToken" and "clickLabel" are camel case, while "adgroup" is
    // all lower case.
    static constexpr const char* LEVEL = "level";
    static constexpr const char* TIME = "time";
    static constexpr const char* TRIGGER = "trigger";
    static constexpr const char* ADID = "adid";
    static constexpr const char* TRACKER_TOKEN = "trackerToken";
    static constexpr const char* NETWORK = "network";
    static constexpr const char* CAMPAIGN = "campaign";
    static constexpr const char* ADGROUP = "adgroup";
    static constexpr const char* CREATIVE = "creative";
    static constexpr const char* CLICKLABEL = "clickLabel";
    static constexpr const char* DEF_DEEP_LINK = "defDeepLink";
    // The text is "DeepLink", without the "standard" of the constant's name and with a capital
    // that the other keys lack.
    static constexpr const char* STANDARD_DEEP_LINK = "DeepLink";
  };

  // Event tokens the attribution service assigns to the app's events (six characters each).
  // They are settings of the app's attribution account, not constants of the code: empty until
  // Load reads them from a configuration asset. The process's tokens are a part of the engine
  // state (Current()).
  struct AdjustData {
    // Each field name here is also the JSON member that Load looks up. A new token needs both a
    // field and an entry in Load's table, or it stays empty.
    std::string banner_show;
    std::string banner_tap;
    std::string interstitial_show;
    std::string interstitial_tap;
    std::string video_show;
    std::string video_tap;
    std::string iap_success;

    // Returns a reference to the shared instance, so a caller that writes through it changes the
    // tokens for everyone.
    static AdjustData& Current();

    // Used when Load is called without an argument; it names a resource and carries no file
    // extension.
    static constexpr std::string_view kDefaultPath = "Config/AdjustData";
    // Reads the current tokens from the JSON asset at `path` (members named as the fields above;
    // missing members stay as they are). False, logged, when the asset is missing or bad.
    [[nodiscard]] static bool Load(std::string_view path = kDefaultPath);
  };

  // Analytics event names.
  struct FirebaseData {
    static constexpr const char* game_clevel_start = "game_clevel_start";
    static constexpr const char* game_clevel_success = "game_clevel_success";
    static constexpr const char* game_clevel_failed = "game_clevel_failed";
    static constexpr const char* game_max_combo = "game_max_combo";
    static constexpr const char* game_miss = "game_miss";
    static constexpr const char* game_pause_click = "game_pause_click";
    static constexpr const char* game_pause_resume = "game_pause_resume";
    static constexpr const char* game_pause_home = "game_pause_home";
    static constexpr const char* game_revive_coin = "game_revive_coin";
    static constexpr const char* ad_video_click = "ad_video_click";
    static constexpr const char* ad_video_finish = "ad_video_finish";
    // The text ends in "casual_enter" where the constant ends in "casual_game", so search for the
    // text, not the constant, when matching reports.
    static constexpr const char* first_enter_guide_casual_game = "first_enter_guide_casual_enter";
    // The base name and its quick, middle, slow and veryslow variants are five separate events,
    // each spelled out in full. The text shortens "attribute_callback" to "attr".
    static constexpr const char* adjust_attribute_callback_delay = "adjust_attr_delay";
    static constexpr const char* adjust_attribute_callback_delay_quick = "adjust_attr_delay_quick";
    static constexpr const char* adjust_attribute_callback_delay_middle = "adjust_attr_delay_middle";
    static constexpr const char* adjust_attribute_callback_delay_slow = "adjust_attr_delay_slow";
    static constexpr const char* adjust_attribute_callback_delay_veryslow = "adjust_attr_delay_veryslow";
    static constexpr const char* adjust_attribute_info = "adjust_attr_info";
    static constexpr const char* adjust_def_deep_link = "adjust_def_deep_link";
    // The four speed variants use the stem "adjust_def_link_delay", unlike the base name above, so
    // they cannot be built by appending a suffix to it. The fb_def_deep_link group below follows
    // the same pattern.
    static constexpr const char* adjust_def_deep_link_quick = "adjust_def_link_delay_quick";
    static constexpr const char* adjust_def_deep_link_middle = "adjust_def_link_delay_middle";
    static constexpr const char* adjust_def_deep_link_slow = "adjust_def_link_delay_slow";
    static constexpr const char* adjust_def_deep_link_veryslow = "adjust_def_link_delay_veryslow";
    static constexpr const char* fb_standard_deep_link = "fb_standard_deep_link";
    static constexpr const char* fb_def_deep_link = "fb_def_deep_link";
    static constexpr const char* fb_def_deep_link_quick = "fb_def_link_delay_quick";
    static constexpr const char* fb_def_deep_link_middle = "fb_def_link_delay_middle";
    static constexpr const char* fb_def_deep_link_slow = "fb_def_link_delay_slow";
    static constexpr const char* fb_def_deep_link_veryslow = "fb_def_link_delay_veryslow";
    // Another constant whose text differs from its name: it holds "casual_game_enter".
    static constexpr const char* casual_game_btn_click = "casual_game_enter";
    static constexpr const char* casual_game_level = "casual_game_level";
  };
};
