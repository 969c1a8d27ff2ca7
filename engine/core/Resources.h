#pragma once
// Asset lookup by path without extension, below one or more asset roots searched in
// order (build-made assets first, then authored ones). A missing asset is "none";
// callers log as their own rules say. A malformed one is a load error: logged here,
// kept as LastError(), and also "none".
//
// Kinds and their files (see AssetKind in Asset.h for adding kinds):
//   TextAsset   .txt .json .bytes .csv (or no extension)
//   Prefab      .json   node tree (Prefab.h)
//   SceneAsset  .json   list of root nodes, under "Scenes/"
//   Material    .json   colour, texture, shader, named values (Material.h)
//   Sprite      .png .jpg   RGBA pixels (Sprite.h)
//   AudioClip   .wav    PCM or float samples (AudioClip.h)
//   AnimatorController .json  states and transitions (engine/anim)
//   ConfigAsset .json   a JSON document in member order; JsonAssetKind<T> for typed records
// Loaded assets are cached by kind and path until unloaded.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Routine.h"

namespace engine {

namespace detail {
using AssetDecoder = std::function<std::shared_ptr<void>(const AssetSource&)>;

// One background load: the file is read on the loader thread, decoded on the main thread.
struct AsyncLoad {
  std::type_index kind{typeid(void)};
  std::string path;
  std::string fileName;
  std::filesystem::path file;
  AssetDecoder decode;
  // Loader-thread results, published under the loader's lock.
  std::vector<std::uint8_t> bytes;
  bool readOk = false;
  // Main-thread results.
  bool done = false;
  std::shared_ptr<void> asset;
  std::string error;
  std::vector<std::function<void()>> callbacks;
};
}  // namespace detail

// A background load as seen by its caller: poll it, add a completion, or co_await it
// in a routine (the result of the co_await is the asset, or null).
template <class T>
class AssetRequest {
 public:
  AssetRequest() = default;
  explicit AssetRequest(std::shared_ptr<detail::AsyncLoad> state) : state_(std::move(state)) {}

  bool IsDone() const { return !state_ || state_->done; }
  std::shared_ptr<T> Get() const { return state_ ? std::static_pointer_cast<T>(state_->asset) : nullptr; }
  // Load error text ("" when it loaded or was missing).
  const std::string& Error() const {
    static const std::string kNone;
    return state_ ? state_->error : kNone;
  }
  // Runs on the main thread once done (at once if it already is).
  void OnCompleted(std::function<void(std::shared_ptr<T>)> done) {
    if (IsDone()) return done(Get());
    auto state = state_;
    state_->callbacks.push_back([state, done = std::move(done)] { done(std::static_pointer_cast<T>(state->asset)); });
  }

  bool await_ready() const noexcept { return IsDone(); }
  void await_suspend(Routine::Handle h) const {
    WaitUntil wait{[state = state_] { return state->done; }};
    wait.await_suspend(h);
  }
  std::shared_ptr<T> await_resume() const { return Get(); }

 private:
  std::shared_ptr<detail::AsyncLoad> state_;
};

class Resources {
 public:
  // Roots come from the SF_ASSETS environment variable (':'-separated), else the
  // compiled-in default; SetRoots overrides both (flags, tests). Clears the cache.
  static void SetRoots(std::vector<std::filesystem::path> roots);
  static const std::vector<std::filesystem::path>& Roots();
  // "a:b:c" as roots, empty parts skipped (the form of SF_ASSETS and the --assets flag).
  static std::vector<std::filesystem::path> SplitRoots(std::string_view text);

  // The file for `path` with the first matching extension of `extensions` ("" = as given).
  static std::optional<std::filesystem::path> Resolve(std::string_view path,
                                                      const std::vector<std::string>& extensions);

  // Text and raw bytes of a text resource (.txt, .json, .bytes, .csv, or no extension).
  [[nodiscard]] static std::optional<std::string> LoadText(std::string_view path);
  [[nodiscard]] static std::optional<std::vector<std::uint8_t>> LoadBytes(std::string_view path);

  // The asset of kind T at `path`, from the cache or loaded now; null when missing or bad.
  template <class T>
  static std::shared_ptr<T> Load(std::string_view path) {
    static const std::vector<std::string> extensions = AssetKind<T>::Extensions();
    static const detail::AssetDecoder decode = Decoder<T>();
    return std::static_pointer_cast<T>(LoadErased(typeid(T), path, extensions, decode));
  }
  // Starts a background load; completes in a later Poll (at once when cached or missing).
  template <class T>
  static AssetRequest<T> LoadAsync(std::string_view path) {
    return AssetRequest<T>(StartAsync(typeid(T), path, AssetKind<T>::Extensions(), Decoder<T>()));
  }
  template <class T>
  static bool IsLoaded(std::string_view path) {
    return IsCached(typeid(T), path);
  }

  // Drops cached assets at `path` (every kind); holders keep theirs alive.
  static void Unload(std::string_view path);
  static void UnloadAll();
  // Drops cached assets that nothing else holds; returns how many went.
  static std::size_t UnloadUnused();

  // Frame loop use: finishes background loads whose files have been read, runs their completions.
  static void Poll();
  // Number of background loads not yet completed.
  static std::size_t PendingCount();

  // Text of the latest load error ("" after a successful or merely missing load).
  static const std::string& LastError();

 private:
  template <class T>
  static detail::AssetDecoder Decoder() {
    return [](const AssetSource& src) -> std::shared_ptr<void> { return AssetKind<T>::Decode(src); };
  }
  static std::shared_ptr<void> LoadErased(std::type_index kind, std::string_view path,
                                          const std::vector<std::string>& extensions,
                                          const detail::AssetDecoder& decode);
  static std::shared_ptr<detail::AsyncLoad> StartAsync(std::type_index kind, std::string_view path,
                                                       const std::vector<std::string>& extensions,
                                                       detail::AssetDecoder decode);
  static bool IsCached(std::type_index kind, std::string_view path);
};

}  // namespace engine
