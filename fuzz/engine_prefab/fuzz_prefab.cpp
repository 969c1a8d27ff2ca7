// Prefab and scene files: any bytes, decoded as a prefab (then instantiated) and as a scene.
// A bad file must end as a load error, never a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/ui/UiTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static engine::App* app = [] {
    engine::log::SetConsoleEnabled(false);
    engine::ui::RegisterUiTypes();
    return new engine::App();
  }();
  engine::AssetSource src;
  src.path = "Fuzz/Input";
  src.fileName = "Fuzz/Input.json";
  src.bytes.assign(data, data + size);
  try {
    auto prefab = engine::AssetKind<engine::Prefab>::Decode(src);
    if (engine::Node* node = engine::Instantiate(*prefab)) engine::DestroyImmediate(*node);
  } catch (const std::exception&) {
  }
  try {
    auto scene = engine::AssetKind<engine::SceneAsset>::Decode(src);
    (void)scene->Build();
  } catch (const std::exception&) {
  }
  app->Step(0.02f);
  return 0;
}
