/*
 * Keeps loaded resources in a map by path and drops the temporary ones in batches. Load and
 * AddCache both store through Insert and set the flag that Update reads. The timer calls Update,
 * which starts the release pass only while that flag is set.
 */
#include "framework/Manager/LoaderManager.h"

#include "engine/core/Prefab.h"
#include "framework/Extends/LoggerOut.h"
#include "framework/Manager/TimeManger.h"

namespace Orvex::Manager {

LoaderManager::LoaderManager() {
  _tempDeleteKeys.reserve(3);
  // A repeat of 0 means without end. With a delay of 0 the first call comes in the timer manager's
  // next Update, not a second later.
  _timerId = TimeManger::Ins().Schedule([this] { Update(); }, 1.f, 0.f, 0);
}

LoaderInfo* LoaderManager::Find(std::string_view url) const {
  auto it = _cache.find(url);
  return it == _cache.end() ? nullptr : it->second.get();
}

void LoaderManager::Insert(std::string_view url, std::shared_ptr<LoaderInfo> record) {
  auto it = _cache.find(url);
  if (it == _cache.end()) {
    _cache.emplace(std::string(url), std::move(record));
    return;
  }
  // Storing the same record again must skip Clear, or the entry would lose its resource.
  if (it->second != record) it->second->Clear();
  it->second = std::move(record);
}

void LoaderManager::AddCache(std::string_view url, std::shared_ptr<LoaderInfo> loaderInfo) {
  if (!loaderInfo) {
    Extends::LoggerOut::Error("AddCache input is null");
    return;
  }
  // Read before the move below, which leaves loaderInfo null.
  const bool isCache = loaderInfo->IsCache();
  Insert(url, std::move(loaderInfo));
  _needClearUncacheObj = !isCache;
}

void LoaderManager::Update() {
  if (!_needClearUncacheObj) return;
  ClearUncacheObj();
  _needClearUncacheObj = false;
}

void LoaderManager::ClearUncacheObj() {
  for (auto& [path, info] : _cache) {
    if (info->IsCache()) continue;
    // Templates are left to the engine: instances built from them may still be alive.
    if (info->Obj() && info->Type() != std::type_index(typeid(engine::Prefab))) engine::Resources::Unload(path);
    // The path is copied and erased after the loop, because erasing here would invalidate the
    // iterator the loop stands on.
    _tempDeleteKeys.push_back(path);
  }
  for (const std::string& path : _tempDeleteKeys) {
    auto it = _cache.find(path);
    if (it == _cache.end()) continue;
    it->second->Clear();
    _cache.erase(it);
  }
  _tempDeleteKeys.clear();
}

void LoaderManager::LogLoadError(std::string_view url) {
  Extends::LoggerOut::Error(std::string("load error:") + std::string(url));
}

void LoaderManager::LogTypeMismatch(std::string_view url) {
  Extends::LoggerOut::Error(std::string("load type mismatch:") + std::string(url));
}

}  // namespace Orvex::Manager
