#pragma once
// A loader cache record: the loaded resource (or none, for a path that failed to load), the
// kind it was loaded as, and whether it is kept for the rest of the process.
#include <memory>
#include <typeindex>

#include "framework/Extends/ObjPool.h"

namespace Orvex::Manager {

class LoaderInfo : public Extends::ObjRecycle {
 public:
  // Keep for the process lifetime (never released).
  bool IsCache() const { return _isCache; }
  // The loaded engine resource; null when the load failed.
  const std::shared_ptr<void>& Obj() const { return _obj; }
  // The kind the resource was loaded as.
  std::type_index Type() const { return _type; }

  template <class T>
  void Init(std::shared_ptr<T> obj, bool isCache) {
    _obj = std::move(obj);
    _type = typeid(T);
    _isCache = isCache;
  }
  // Drops the resource; the record can be handed out again by its pool.
  void Clear() {
    _obj.reset();
    _type = typeid(void);
    _isCache = false;
    Release();
  }

 private:
  bool _isCache = false;
  std::shared_ptr<void> _obj;
  std::type_index _type{typeid(void)};
};

}  // namespace Orvex::Manager
