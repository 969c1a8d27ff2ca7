#pragma once
// A list of callbacks that callers add and remove; raising it calls each in the order
// added. A callback may add or remove callbacks while the list is raised: the change
// applies from the next raise. A callback that throws is logged and the others still run.
#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace com::qarn::sdk {

template <class... Args>
class HandlerList {
 public:
  using Handler = std::function<void(Args...)>;
  using Id = std::size_t;

  // Adds `handler` (an empty one is ignored, id 0); the id removes it again.
  Id Add(Handler handler) {
    if (!handler) return 0;
    entries_.push_back({++lastId_, std::move(handler)});
    return lastId_;
  }
  // False when no callback has that id.
  bool Remove(Id id) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->id == id) {
        entries_.erase(it);
        return true;
      }
    }
    return false;
  }
  void Clear() { entries_.clear(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  void Raise(Args... args) const {
    const std::vector<Entry> snapshot = entries_;
    for (const Entry& entry : snapshot) {
      try {
        entry.handler(args...);
      } catch (const std::exception& e) {
        engine::log::Error(std::string("QarnSDK: a callback failed: ") + e.what());
      } catch (...) {
        engine::log::Error("QarnSDK: a callback failed.");
      }
    }
  }

 private:
  struct Entry {
    Id id;
    Handler handler;
  };
  std::vector<Entry> entries_;
  Id lastId_ = 0;
};

}  // namespace com::qarn::sdk
