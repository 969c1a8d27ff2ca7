#pragma once
// Loaded assets and the per-kind decoders that turn a file's bytes into one.
//
// A kind is any type T with a specialisation of AssetKind<T>:
//   static std::vector<std::string> Extensions();          // tried in order, e.g. {".png"}
//   static std::shared_ptr<T> Decode(const AssetSource&);  // throws LoadError on bad content
// Decode runs on the main thread. Typed JSON records get a kind in one line:
//   template <> struct engine::AssetKind<MyCfg> : engine::JsonAssetKind<MyCfg> {};
// (MyCfg readable by nlohmann's from_json, e.g. NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ComponentRegistry.h"

namespace engine {

// Base of the engine's own asset classes: the path the asset was loaded by.
class Asset {
 public:
  Asset() = default;
  explicit Asset(std::string path) : path_(std::move(path)) {}
  virtual ~Asset() = default;
  Asset(const Asset&) = default;
  Asset& operator=(const Asset&) = default;

  // Path below the asset roots, without extension ("Sound/So_punch1").
  const std::string& Path() const { return path_; }
  // Last part of the path ("So_punch1").
  std::string Name() const {
    auto slash = path_.rfind('/');
    return slash == std::string::npos ? path_ : path_.substr(slash + 1);
  }
  void SetPath(std::string path) { path_ = std::move(path); }

 private:
  std::string path_;
};

// What a decoder gets: the asset's path, the file it came from and its bytes.
struct AssetSource {
  std::string path;              // as asked for, no extension
  std::string fileName;          // path + the extension found, used in error texts
  std::filesystem::path file;    // full file path
  std::vector<std::uint8_t> bytes;

  std::string_view Text() const { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }
  // Parses the bytes as JSON; a syntax error, or nesting deeper than kMaxJsonDepth, is a
  // LoadError naming the file.
  nlohmann::ordered_json Json() const;
  static constexpr int kMaxJsonDepth = 512;
};

template <class T>
struct AssetKind;

// Text resource: .txt, .json, .bytes, .csv or no extension.
class TextAsset : public Asset {
 public:
  TextAsset() = default;
  TextAsset(std::string path, std::string text) : Asset(std::move(path)), text_(std::move(text)) {}
  const std::string& Text() const { return text_; }
  std::vector<std::uint8_t> Bytes() const { return {text_.begin(), text_.end()}; }

 private:
  std::string text_;
};

template <>
struct AssetKind<TextAsset> {
  static std::vector<std::string> Extensions() { return {".txt", ".json", ".bytes", ".csv", ""}; }
  static std::shared_ptr<TextAsset> Decode(const AssetSource& src) {
    return std::make_shared<TextAsset>(src.path, std::string(src.Text()));
  }
};

// A configuration asset kept as its JSON document, members in file order (.json).
// Typed records are read from it by their owners, or declared as their own kinds.
class ConfigAsset : public Asset {
 public:
  ConfigAsset() = default;
  ConfigAsset(std::string path, nlohmann::ordered_json data) : Asset(std::move(path)), data_(std::move(data)) {}
  const nlohmann::ordered_json& Data() const { return data_; }
  // Reads the whole document as T; a type mismatch is a LoadError naming the asset.
  template <class T>
  T As() const {
    try {
      return data_.get<T>();
    } catch (const nlohmann::json::exception& e) {
      throw LoadError(Path() + ".json: " + e.what());
    }
  }

 private:
  nlohmann::ordered_json data_;
};

template <>
struct AssetKind<ConfigAsset> {
  static std::vector<std::string> Extensions() { return {".json"}; }
  static std::shared_ptr<ConfigAsset> Decode(const AssetSource& src) {
    return std::make_shared<ConfigAsset>(src.path, src.Json());
  }
};

// A typed JSON record as an asset kind of its own (.json), read through nlohmann's from_json.
template <class T>
struct JsonAssetKind {
  static std::vector<std::string> Extensions() { return {".json"}; }
  static std::shared_ptr<T> Decode(const AssetSource& src) {
    nlohmann::ordered_json j = src.Json();
    try {
      return std::make_shared<T>(j.template get<T>());
    } catch (const nlohmann::json::exception& e) {
      throw LoadError(src.fileName + ": " + e.what());
    }
  }
};

}  // namespace engine
