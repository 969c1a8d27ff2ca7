/*
 * Turns the configuration asset's text into a QarnConfig and later takes in the device's details.
 * Load fetches the text and hands it to Parse, which fills a new object over its defaults, looks
 * for misspelt members and then brings the timeout into range. A null pointer tells the caller
 * that no usable configuration came out; the cause is already logged by then.
 */
#include "sdk/core/QarnConfig.h"

#include <algorithm>
#include <set>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "sdk/core/JsonRecord.h"

namespace com::qarn::sdk {

namespace {

// A visitor for Members that ignores the values and gathers the names, so the list of known
// members cannot drift from the one the reader uses.
struct NameCollector {
  std::set<std::string, std::less<>> names;
  template <class V>
  void operator()(std::string_view name, const V&, std::optional<SecretivableAttribute> = std::nullopt) {
    names.emplace(name);
  }
};

}  // namespace

std::shared_ptr<QarnConfig> QarnConfig::Load(std::string_view name) {
  // The text comes from the resource cache (it cannot change while the roots stay); each
  // load parses a configuration of its own, since start-up writes client information into it.
  const std::shared_ptr<engine::TextAsset> asset = engine::Resources::Load<engine::TextAsset>(name);
  if (!asset) {
    engine::log::Error("QarnSDK.Config: asset " + std::string(name) + " not found.");
    return nullptr;
  }
  return Parse(asset->Text(), name);
}

std::shared_ptr<QarnConfig> QarnConfig::Parse(std::string_view text, std::string_view name) {
  auto config = std::make_shared<QarnConfig>();
  std::string error;
  if (!FromJsonInto(text, *config, &error)) {
    engine::log::Error("QarnSDK.Config: asset " + std::string(name) + " is not valid: " + error);
    return nullptr;
  }
  // Members the configuration does not know are typing mistakes in the asset.
  NameCollector known;
  Members(std::as_const(*config), known);
  // FromJsonInto skips unknown members silently, so the text is parsed again to see them. This
  // parse does not throw and the root is an object, as the read above has already succeeded on the
  // same text.
  const Json j = Json::parse(text.begin(), text.end());
  for (const auto& item : j.items()) {
    if (!known.names.count(item.key())) {
      engine::log::Warning("QarnSDK.Config: asset " + std::string(name) + " has unknown member " + item.key() + ".");
    }
  }
  if (config->Timeout < MIN_TIMEOUT || config->Timeout > MAX_TIMEOUT) {
    // For example 75 becomes 60 and -5 becomes 0; both ends of the range are themselves accepted.
    const int clamped = std::clamp(config->Timeout, MIN_TIMEOUT, MAX_TIMEOUT);
    engine::log::Warning("QarnSDK.Config: Timeout " + std::to_string(config->Timeout) + " is outside 0 to 60, using " +
                         std::to_string(clamped) + ".");
    config->Timeout = clamped;
  }
  return config;
}

void QarnConfig::SetClientInfo(std::string device_id, std::string language, std::string region_code) {
  _device_id = std::move(device_id);
  _language = std::move(language);
  _region_code = std::move(region_code);
  if (VerboseLog) {
    engine::log::Info("QarnSDK.ClientInfo: language = " + _language + ", region = " + _region_code +
                      ", device_id = " + _device_id);
  } else {
    engine::log::Info("QarnSDK.id = " + _device_id);
  }
}

std::string QarnConfig::ToString() const { return RecordText(*this, VerboseLog); }

}  // namespace com::qarn::sdk
