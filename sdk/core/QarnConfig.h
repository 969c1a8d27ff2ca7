#pragma once
// The SDK's configuration asset ("QarnSDK-Config"): the developers' settings, plus the
// client information filled in at start-up.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/core/Define.h"
#include "sdk/core/RegionInfo.h"
#include "sdk/web/LocationInfo.h"

namespace com::qarn::sdk {

class QarnConfig {
 public:
  static constexpr const char* TypeName = "QarnConfig";
  static constexpr int MIN_TIMEOUT = 0;
  static constexpr int MAX_TIMEOUT = 60;
  // Addresses used where the asset leaves them out: the local dev server's defaults
  // (scripts/devserver), so that a desktop build reports where a developer can watch.
  static constexpr const char* DEFAULT_WEB_URL = "https://127.0.0.1:8443/ums";
  static constexpr const char* DEFAULT_LOCATION_URL = "https://127.0.0.1:8443/api/client";

  // Settings (the asset's values replace these defaults).
  bool VerboseLog = false;
  std::string AppId;
  bool UseGUI = false;
  std::string WebUrl = DEFAULT_WEB_URL;
  int Timeout = 30;
  bool ThirdForceLogin = false;
  std::string GooleClientId;
  bool LoginOnRegist = true;
  std::string TracerReportUrl = Define::TRACE_DEFAULT_URL;
  std::string AdjustAppToken_Android;
  std::string AdjustAppToken_iOS;
  // Absolute address of the geolocation service.
  std::string LocationUrl = DEFAULT_LOCATION_URL;
  // A PEM file of certificate authorities the SDK's requests trust instead of the system's
  // (a local dev server's own authority); empty: the system's. TLS is verified either way.
  std::string CaFile;
  // Where the desktop partner clients post what they would hand to the vendors' libraries
  // (a dev server's collectors); empty: that partner is not available on the desktop.
  std::string FirebaseCollectorUrl;
  std::string AdjustCollectorUrl;
  std::string FacebookCollectorUrl;
  // Region list, sorted by name; replaced at run time from the init reply.
  std::optional<std::vector<RegionInfo>> RegionInfos;

  // Reads the asset `name` from the resources. A missing asset, text that is not JSON
  // or a member of the wrong kind gives none with an error log; unknown members are
  // warned about and skipped; a timeout outside 0 to 60 is clamped with a warning.
  static std::shared_ptr<QarnConfig> Load(std::string_view name);
  // The same for asset text already at hand; `name` only names it in log lines.
  static std::shared_ptr<QarnConfig> Parse(std::string_view text, std::string_view name);

  void SetClientInfo(std::string device_id, std::string language, std::string region_code);
  void SetRegionCode(std::string region_code) { _region_code = std::move(region_code); }
  void SetLocaltion(std::optional<LocationInfo> location) { _location = std::move(location); }
  void SetCardId(std::string card_id) { _card_id = std::move(card_id); }

  const std::string& language() const { return _language; }
  const std::string& region_code() const { return _region_code; }
  const std::string& device_id() const { return _device_id; }
  const std::string& card_id() const { return _card_id; }
  const std::optional<LocationInfo>& location() const { return _location; }
  std::optional<LocationInfo>& location() { return _location; }

  // Text form; `VerboseLog` and `GooleClientId` show only when this configuration's
  // verbose logging is on.
  std::string ToString() const;

  template <class Self, class V>
  static void Members(Self& self, V& visit) {
    visit("VerboseLog", self.VerboseLog, SecretivableAttribute{});
    visit("AppId", self.AppId);
    visit("UseGUI", self.UseGUI);
    visit("WebUrl", self.WebUrl);
    visit("Timeout", self.Timeout);
    visit("ThirdForceLogin", self.ThirdForceLogin);
    visit("GooleClientId", self.GooleClientId, SecretivableAttribute{});
    visit("LoginOnRegist", self.LoginOnRegist);
    visit("TracerReportUrl", self.TracerReportUrl);
    visit("AdjustAppToken_Android", self.AdjustAppToken_Android);
    visit("AdjustAppToken_iOS", self.AdjustAppToken_iOS);
    visit("LocationUrl", self.LocationUrl);
    visit("CaFile", self.CaFile);
    visit("FirebaseCollectorUrl", self.FirebaseCollectorUrl);
    visit("AdjustCollectorUrl", self.AdjustCollectorUrl);
    visit("FacebookCollectorUrl", self.FacebookCollectorUrl);
    visit("RegionInfos", self.RegionInfos);
    visit("language", self._language);
    visit("region_code", self._region_code);
    visit("device_id", self._device_id);
    visit("card_id", self._card_id);
    visit("location", self._location);
  }

 private:
  std::string _language;
  std::string _region_code;
  std::string _device_id;
  std::string _card_id;
  std::optional<LocationInfo> _location;
};

}  // namespace com::qarn::sdk
