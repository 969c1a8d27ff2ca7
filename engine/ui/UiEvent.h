#pragma once
// A list of callbacks raised by a widget (clicks, value changes).
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace engine::ui {

template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;

  // Returns an id for RemoveListener.
  int AddListener(Listener listener) {
    listeners_.push_back({++lastId_, std::move(listener)});
    return lastId_;
  }
  void RemoveListener(int id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t ListenerCount() const { return listeners_.size(); }

  // Calls the listeners present when the call begins, in the order they were added;
  // changes made by a listener take effect from the next call.
  void Invoke(Args... args) const {
    std::vector<Entry> snapshot = listeners_;
    for (auto& e : snapshot) {
      if (e.call) e.call(args...);
    }
  }

 private:
  struct Entry {
    int id;
    Listener call;
  };
  std::vector<Entry> listeners_;
  int lastId_ = 0;
};

}  // namespace engine::ui
