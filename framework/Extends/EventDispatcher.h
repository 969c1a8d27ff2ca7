#pragma once
// Keyed event dispatch: lists of callbacks registered under keys and called by key.
// A key holds callbacks of one type only (the type of its first registration); using a
// key with another callback type, or sending with other argument types, raises
// EventTypeMismatch to the caller and changes nothing.
#include <any>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "framework/Extends/DelegateCallBack.h"

namespace Orvex::Extends {

class EventTypeMismatch : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

namespace detail {
// Readable name of a type, for error texts.
std::string TypeName(const std::type_info& type);

template <class TKey>
std::string KeyText(const TKey& key) {
  if constexpr (std::is_enum_v<TKey>) {
    return std::to_string(static_cast<long long>(key));
  } else if constexpr (std::is_arithmetic_v<TKey>) {
    return std::to_string(key);
  } else if constexpr (std::is_convertible_v<const TKey&, std::string>) {
    return "\"" + std::string(key) + "\"";
  } else {
    return "?";
  }
}
}  // namespace detail

template <class TKey>
class EventDispatcher {
 public:
  EventDispatcher() = default;
  virtual ~EventDispatcher() = default;

  void On(const TKey& eventType, const DelegateCallBack<>& callback) { Add(eventType, callback); }
  template <class T>
  void On(const TKey& eventType, const DelegateCallBack<T>& callback) {
    Add(eventType, callback);
  }
  template <class T, class U>
  void On(const TKey& eventType, const DelegateCallBack<T, U>& callback) {
    Add(eventType, callback);
  }

  void Off(const TKey& eventType, const DelegateCallBack<>& callback) { Remove(eventType, callback); }
  template <class T>
  void Off(const TKey& eventType, const DelegateCallBack<T>& callback) {
    Remove(eventType, callback);
  }
  template <class T, class U>
  void Off(const TKey& eventType, const DelegateCallBack<T, U>& callback) {
    Remove(eventType, callback);
  }

  // Calls every callback registered under the key, in registration order, on the list as it
  // is when Send begins: changes made by the callbacks take effect from the next Send.
  void Send(const TKey& eventType) { Call<>(eventType); }
  template <class T>
  void Send(const TKey& eventType, T arg) {
    Call<T>(eventType, std::forward<T>(arg));
  }
  template <class T, class U>
  void Send(const TKey& eventType, T arg1, U arg2) {
    Call<T, U>(eventType, std::forward<T>(arg1), std::forward<U>(arg2));
  }

 protected:
  // Key -> the callback value registered under it (a std::any holding a DelegateCallBack<...>).
  std::unordered_map<TKey, std::any> _eventDic;

 private:
  // Sends walk the stored registration list in place. A change made while a send runs keeps
  // the replaced value here until the outermost send ends, so the list being walked stays alive.
  int sendDepth_ = 0;
  std::vector<std::any> retired_;
  struct SendScope {
    EventDispatcher& d;
    explicit SendScope(EventDispatcher& dispatcher) : d(dispatcher) { ++d.sendDepth_; }
    ~SendScope() {
      if (--d.sendDepth_ == 0) d.retired_.clear();
    }
    SendScope(const SendScope&) = delete;
    SendScope& operator=(const SendScope&) = delete;
  };
  void Retire(std::any& entry) {
    if (sendDepth_ > 0) retired_.push_back(entry);
  }

  template <class... Args>
  static const DelegateCallBack<Args...>& Stored(const TKey& eventType, const std::any& entry) {
    const auto* stored = std::any_cast<DelegateCallBack<Args...>>(&entry);
    if (stored == nullptr) {
      throw EventTypeMismatch("event " + detail::KeyText(eventType) + " holds callbacks of type " +
                              detail::TypeName(entry.type()) + ", not " +
                              detail::TypeName(typeid(DelegateCallBack<Args...>)));
    }
    return *stored;
  }

  template <class... Args>
  void Add(const TKey& eventType, const DelegateCallBack<Args...>& callback) {
    if (callback.Empty()) return;
    auto it = _eventDic.find(eventType);
    if (it == _eventDic.end()) {
      _eventDic.emplace(eventType, std::any(callback));
      return;
    }
    DelegateCallBack<Args...> joined = Stored<Args...>(eventType, it->second) + callback;
    Retire(it->second);
    it->second = std::move(joined);
  }

  template <class... Args>
  void Remove(const TKey& eventType, const DelegateCallBack<Args...>& callback) {
    auto it = _eventDic.find(eventType);
    if (it == _eventDic.end()) return;
    DelegateCallBack<Args...> rest = Stored<Args...>(eventType, it->second) - callback;
    Retire(it->second);
    if (rest.Empty()) {
      _eventDic.erase(it);
    } else {
      it->second = std::move(rest);
    }
  }

  template <class... Args, class... Values>
  void Call(const TKey& eventType, Values&&... values) {
    auto it = _eventDic.find(eventType);
    if (it == _eventDic.end()) return;
    // No copy: On/Off never change a list in place, and while a send runs they retire the value
    // they replace instead of freeing it.
    const auto* list = Stored<Args...>(eventType, it->second).List();
    if (list == nullptr) return;
    SendScope scope(*this);
    for (const auto& r : *list) {
      if (r.Live()) r.invoke(values...);
    }
  }
};

}  // namespace Orvex::Extends
