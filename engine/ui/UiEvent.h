#pragma once
// A list of callbacks raised by a widget (clicks, value changes).
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"

namespace engine::ui {

template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;

  // Returns an id for RemoveListener.
  int AddListener(Listener listener) {
    listeners_.push_back({++lastId_, std::move(listener), {}, false});
    return lastId_;
  }
  // A listener that ends with `owner` (a node or component whose members it uses): once the
  // owner is destroyed it is never called again and is dropped. Returns an id for RemoveListener.
  int AddListener(const Object& owner, Listener listener) {
    listeners_.push_back({++lastId_, std::move(listener), owner.LifeBlock(), true});
    return lastId_;
  }
  void RemoveListener(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  // Listeners that can still be called (those whose owner is gone are not counted).
  std::size_t ListenerCount() const {
    std::size_t n = 0;
    for (const Entry& e : listeners_) n += e.Live() ? 1 : 0;
    return n;
  }

  // Calls the listeners present when the call begins, in the order they were added;
  // changes made by a listener take effect from the next call. A listener whose owner was
  // destroyed, before or during the call, is skipped.
  void Invoke(Args... args) {
    std::erase_if(listeners_, [](const Entry& e) { return !e.Live(); });
    std::vector<Entry> snapshot = listeners_;
    for (auto& e : snapshot) {
      if (e.call && e.Live()) e.call(args...);
    }
  }

 private:
  struct Entry {
    int id;
    Listener call;
    std::shared_ptr<detail::Life> owner;
    bool owned;
    bool Live() const { return !owned || (owner && owner->alive); }
  };
  std::vector<Entry> listeners_;
  int lastId_ = 0;
};

}  // namespace engine::ui
