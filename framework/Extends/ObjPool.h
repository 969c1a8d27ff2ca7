#pragma once
// Pools of plain records that carry an in-use flag. A released record stays tracked by its
// pool and is handed out again by the next GetObj.
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace Orvex::Extends {

class ObjRecycle {
 public:
  virtual ~ObjRecycle() = default;

  // True while the record is in use; false once released and free for reuse.
  bool IsValidate() const { return _isValidate; }
  void Reuse() { _isValidate = true; }
  void Release() { _isValidate = false; }

 protected:
  bool _isValidate = true;
};

// Tracks at most `max` records. Users share the records with the pool while they use them.
template <class T>
class ObjPool {
  static_assert(std::is_base_of_v<ObjRecycle, T>, "pooled records derive from ObjRecycle");
  static_assert(std::is_default_constructible_v<T>, "pooled records need a default constructor");

 public:
  explicit ObjPool(std::size_t max) : _max(max) {}

  // The first released record, in use again; else a new record, tracked while fewer than
  // `max` are tracked (beyond that it is handed out untracked and never reused).
  std::shared_ptr<T> GetObj() {
    for (const std::shared_ptr<T>& obj : _objs) {
      if (!obj->IsValidate()) {
        obj->Reuse();
        return obj;
      }
    }
    auto obj = std::make_shared<T>();
    if (_objs.size() < _max) _objs.push_back(obj);
    return obj;
  }

  // Forgets every tracked record (users keep theirs).
  void Clear() { _objs.clear(); }

  std::size_t TrackedCount() const { return _objs.size(); }
  std::size_t Max() const { return _max; }

 private:
  std::vector<std::shared_ptr<T>> _objs;
  std::size_t _max;
};

}  // namespace Orvex::Extends
