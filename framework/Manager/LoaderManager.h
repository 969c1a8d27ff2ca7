#pragma once
// Loads resources by path and keeps every one in a cache keyed by its path. Records loaded as
// not-to-be-kept are dropped by a release pass, run by a once-a-second timer after such a load.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Resources.h"
#include "framework/Extends/ObjPool.h"
#include "framework/Extends/Singleton.h"
#include "framework/Manager/LoaderInfo.h"

namespace Orvex::Manager {

class LoaderManager : public Extends::Singleton<LoaderManager> {
 public:
  static constexpr std::size_t SizeOfPool = 50;

  // Schedules Update on the timer manager every second.
  LoaderManager();

  // The resource of kind T at `url` (no extension). The first load of a path decides whether
  // it is kept (`isCache`); later loads of the path return the cached record and ignore the
  // flag. A missing resource logs "load error:" + url and is cached as a miss (none). Asking
  // for a path cached as another kind logs "load type mismatch:" + url and returns none.
  template <class T>
  std::shared_ptr<T> Load(std::string_view url, bool isCache) {
    if (LoaderInfo* info = Find(url)) {
      if (info->Type() != std::type_index(typeid(T))) {
        LogTypeMismatch(url);
        return nullptr;
      }
      return std::static_pointer_cast<T>(info->Obj());
    }
    std::shared_ptr<T> obj = engine::Resources::Load<T>(url);
    if (!obj) LogLoadError(url);
    std::shared_ptr<LoaderInfo> record = _pool.GetObj();
    record->Init(obj, isCache);
    Insert(url, std::move(record));
    _needClearUncacheObj = !isCache;
    return obj;
  }

  // Puts a ready record into the cache under `url` (replacing one there).
  void AddCache(std::string_view url, std::shared_ptr<LoaderInfo> loaderInfo);
  // Runs the release pass when one is due.
  void Update();
  // The release pass: drops every record not kept; unloads their assets from the engine's
  // cache, except scene-object templates.
  void ClearUncacheObj();

  // Diagnostics.
  bool IsCached(std::string_view url) const { return _cache.find(url) != _cache.end(); }
  bool NeedClearUncacheObj() const { return _needClearUncacheObj; }
  std::int32_t TimerId() const { return _timerId; }

 private:
  LoaderInfo* Find(std::string_view url) const;
  void Insert(std::string_view url, std::shared_ptr<LoaderInfo> record);
  static void LogLoadError(std::string_view url);
  static void LogTypeMismatch(std::string_view url);

  bool _needClearUncacheObj = false;
  std::map<std::string, std::shared_ptr<LoaderInfo>, std::less<>> _cache;
  Extends::ObjPool<LoaderInfo> _pool{SizeOfPool};
  std::vector<std::string> _tempDeleteKeys;
  std::int32_t _timerId = 0;
};

}  // namespace Orvex::Manager
