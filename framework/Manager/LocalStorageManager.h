#pragma once
// JSON records in the device's preference store. A record type T is default-constructible
// and has to_json/from_json for nlohmann::ordered_json (found by argument-dependent lookup);
// JsonMember below reads one member so that a missing one keeps its default.
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/store/Prefs.h"
#include "framework/Extends/LoggerOut.h"

namespace Orvex::Manager {

// Reads member `name` of the object `j` into `field` when present; checks `j` is an object.
template <class T>
void JsonMember(const nlohmann::ordered_json& j, const char* name, T& field) {
  if (!j.is_object()) {
    throw nlohmann::ordered_json::type_error::create(302, "a record must be a JSON object", &j);
  }
  auto it = j.find(name);
  if (it != j.end()) it->get_to(field);
}

class LocalStorageManager {
 public:
  // The record stored under `tag`; a default T when nothing (or the empty text) is stored.
  // Text that is not a valid record is logged and gives a default T; the stored text is kept.
  template <class T>
  static T Load(const std::string& tag) {
    const std::string text = engine::Prefs::GetString(tag);
    if (text.empty()) return T{};
    T t{};
    try {
      nlohmann::ordered_json::parse(text).get_to(t);
    } catch (const std::exception& e) {
      Extends::LoggerOut::Error("LocalStorageManager.Load " + tag + ": " + e.what());
      return T{};
    }
    return t;
  }

  // Stores `t` as compact JSON under `tag`; also flushes to disk when `isSaveToDisk`.
  template <class T>
  static void Save(const std::string& tag, const T& t, bool isSaveToDisk) {
    const nlohmann::ordered_json j = t;
    engine::Prefs::SetString(tag, j.dump());
    if (isSaveToDisk) SaveToDisk();
  }

  // Flushes the preference store to disk.
  static void SaveToDisk();
};

}  // namespace Orvex::Manager
