#pragma once
// Keyed event dispatch: lists of callbacks registered under keys and called by key.
// A key holds callbacks of one type only (the type of its first registration); using a
// key with another callback type, or sending with other argument types, raises
// EventTypeMismatch to the caller and changes nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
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

// Well-spread hash of a key: Fibonacci hashing of the key's own value or standard hash, so the
// table below indexes with the top bits and no division.
template <class TKey>
std::uint64_t SpreadHash(const TKey& key) {
  std::uint64_t h = 0;
  if constexpr (std::is_enum_v<TKey>) {
    h = static_cast<std::uint64_t>(static_cast<std::underlying_type_t<TKey>>(key));
  } else if constexpr (std::is_integral_v<TKey>) {
    h = static_cast<std::uint64_t>(key);
  } else {
    h = static_cast<std::uint64_t>(std::hash<TKey>{}(key));
  }
  return h * 0x9E3779B97F4A7C15ull;
}

// Key -> owned value, open addressing with linear probing in a power-of-two table (at most half
// full). Values keep their address for their whole life; only the owning pointers move.
template <class TKey, class V>
class KeyTable {
 public:
  V* Find(const TKey& key) const { return Locate(key).second; }
  // The stored copy of the key (valid until the table next changes) and its value; nulls when
  // absent.
  std::pair<const TKey*, V*> Locate(const TKey& key) const {
    if (count_ == 0) return {nullptr, nullptr};
    for (std::size_t i = Home(key);; i = (i + 1) & Mask()) {
      const Slot& s = slots_[i];
      if (!s.value) return {nullptr, nullptr};
      if (s.key == key) return {&s.key, s.value.get()};
    }
  }
  // `key` must be absent.
  V& Insert(const TKey& key, std::unique_ptr<V> value) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    std::size_t i = Home(key);
    while (slots_[i].value) i = (i + 1) & Mask();
    slots_[i].key = key;
    slots_[i].value = std::move(value);
    ++count_;
    return *slots_[i].value;
  }
  // Takes the key's value out (null when absent).
  std::unique_ptr<V> Take(const TKey& key) {
    if (count_ == 0) return nullptr;
    std::size_t i = Home(key);
    while (slots_[i].value && !(slots_[i].key == key)) i = (i + 1) & Mask();
    if (!slots_[i].value) return nullptr;
    std::unique_ptr<V> out = std::move(slots_[i].value);
    --count_;
    // Backward-shift deletion: pull later members of the probe run into the hole.
    for (std::size_t hole = i, j = (i + 1) & Mask(); slots_[j].value; j = (j + 1) & Mask()) {
      const std::size_t home = Home(slots_[j].key);
      // Movable when its home is not cyclically inside (hole, j].
      if (((j - home) & Mask()) >= ((j - hole) & Mask())) {
        slots_[hole].key = std::move(slots_[j].key);
        slots_[hole].value = std::move(slots_[j].value);
        hole = j;
      }
    }
    return out;
  }
  std::size_t Size() const { return count_; }

 private:
  struct Slot {
    TKey key{};
    std::unique_ptr<V> value;  // null: a free slot
  };
  std::size_t Mask() const { return slots_.size() - 1; }
  std::size_t Home(const TKey& key) const { return static_cast<std::size_t>(SpreadHash(key) >> shift_); }
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    const std::size_t size = old.empty() ? 8 : old.size() * 2;
    slots_ = std::vector<Slot>(size);
    shift_ = 64;
    for (std::size_t s = size; s > 1; s >>= 1) --shift_;
    count_ = 0;
    for (Slot& s : old) {
      if (s.value) Insert(s.key, std::move(s.value));
    }
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  int shift_ = 63;
};

// One key's registration list. A send walks it in place, up to the end it had when the send
// began (what is appended later lies beyond). A removal during a send is stamped with the
// dispatcher's change counter, so that the sends already running still call it.
struct EventEntry {
  static constexpr std::uint64_t kCurrent = std::numeric_limits<std::uint64_t>::max();
  explicit EventEntry(const std::type_info& t) : type(&t) {}
  virtual ~EventEntry() = default;
  // Erases removed registrations and storage outgrown during sends (no sends are running).
  virtual void Settle() noexcept = 0;

  const std::type_info* type;  // DelegateCallBack<Args...> of its registrations
  std::size_t current = 0;      // registrations not removed
  bool dirty = false;           // holds removed registrations or outgrown storage
};

template <class... Args>
struct TypedEntry final : EventEntry {
  using Registration = typename DelegateCallBack<Args...>::Registration;
  struct Slot {
    Registration reg;
    std::uint64_t removed;  // change count when removed, kCurrent while registered
    // Whether a send that began at change count `at` calls it.
    bool In(std::uint64_t at) const { return at < removed; }
  };
  TypedEntry() : EventEntry(typeid(DelegateCallBack<Args...>)) {}
  void Settle() noexcept override {
    // The dropped callbacks are destroyed last, on a consistent list: their destructors may
    // use the dispatcher.
    std::vector<std::vector<Slot>> trash = std::move(outgrown);
    outgrown.clear();
    std::vector<Slot> gone;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (slots[i].removed != kCurrent) {
        gone.push_back(std::move(slots[i]));
      } else if (kept != i) {
        slots[kept++] = std::move(slots[i]);
      } else {
        ++kept;
      }
    }
    slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(kept), slots.end());
    dirty = false;
  }
  std::vector<Slot> slots;
  std::vector<std::vector<Slot>> outgrown;  // arrays a running send may still be walking
};
}  // namespace detail

template <class TKey>
class EventDispatcher {
 public:
  EventDispatcher() = default;
  virtual ~EventDispatcher() = default;
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;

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
    Call<T>(eventType, arg);
  }
  template <class T, class U>
  void Send(const TKey& eventType, T arg1, U arg2) {
    Call<T, U>(eventType, arg1, arg2);
  }

 protected:
  // Key -> its registration list (all of one DelegateCallBack type). A key whose list is empty
  // counts as absent.
  detail::KeyTable<TKey, detail::EventEntry> _eventDic;

 private:
  using Entry = detail::EventEntry;
  static constexpr std::uint64_t kCurrent = Entry::kCurrent;

  // Sends walk the stored list without copying it. While any send runs, a change removes by
  // stamping (the slot is erased once the outermost send ends), appends in place, and copies the
  // list only when it must grow, keeping the old array alive for the sends walking it.
  int sendDepth_ = 0;
  std::uint64_t changes_ = 0;
  std::vector<TKey> dirtyKeys_;                    // entries to settle when the sends end
  std::vector<std::unique_ptr<Entry>> retired_;    // entries replaced during a send
  bool unsettled_ = false;                         // either of the two above holds something

  // The list of the key sent last, so that repeated sends skip the table. Any change forgets it.
  // Small plain keys are kept by value, others as a pointer to the table's copy.
  static constexpr bool kKeyByValue = std::is_trivially_copyable_v<TKey> && sizeof(TKey) <= sizeof(void*);
  struct LastSend {
    std::conditional_t<kKeyByValue, TKey, const TKey*> key{};
    const std::type_info* type = nullptr;  // null: nothing kept
    const void* begin = nullptr;
    const void* end = nullptr;
  };
  LastSend last_;
  void Forget() { last_.type = nullptr; }
  bool LastIs(const TKey& eventType, const std::type_info& wanted) const {
    if (last_.type != &wanted) return false;
    if constexpr (kKeyByValue) {
      return last_.key == eventType;
    } else {
      return *last_.key == eventType;
    }
  }

  // Restores the depth from its own copy rather than decrementing: sends in a row then make no
  // read-modify-write chain through memory.
  struct SendScope {
    EventDispatcher& d;
    const int outer;
    explicit SendScope(EventDispatcher& dispatcher) : d(dispatcher), outer(dispatcher.sendDepth_) {
      d.sendDepth_ = outer + 1;
    }
    ~SendScope() {
      d.sendDepth_ = outer;
      if (outer == 0 && d.unsettled_) d.SettleAll();
    }
    SendScope(const SendScope&) = delete;
    SendScope& operator=(const SendScope&) = delete;
  };

  // Outside sends the change is settled by the caller at once (see Compact).
  void MarkDirty(const TKey& eventType, Entry& entry) {
    if (entry.dirty) return;
    entry.dirty = true;
    if (sendDepth_ > 0) {
      dirtyKeys_.push_back(eventType);
      unsettled_ = true;
    }
  }

  // Runs once no send is walking any list. Destructors of dropped callbacks may use this
  // dispatcher again: they run last, on a consistent table.
  void SettleAll() noexcept {
    Forget();
    unsettled_ = false;
    std::vector<std::unique_ptr<Entry>> dropped = std::move(retired_);
    retired_.clear();
    std::vector<TKey> keys = std::move(dirtyKeys_);
    dirtyKeys_.clear();
    for (const TKey& key : keys) {
      Entry* entry = _eventDic.Find(key);
      if (entry == nullptr || !entry->dirty) continue;
      entry->Settle();
      if (entry->current == 0) dropped.push_back(_eventDic.Take(key));
    }
  }

  template <class... Args>
  static detail::TypedEntry<Args...>& Typed(const TKey& eventType, Entry& entry) {
    const std::type_info& wanted = typeid(DelegateCallBack<Args...>);
    if (entry.type != &wanted && !(*entry.type == wanted)) [[unlikely]] {
      ThrowMismatch(eventType, *entry.type, wanted);
    }
    return static_cast<detail::TypedEntry<Args...>&>(entry);
  }
  [[noreturn, gnu::noinline, gnu::cold]] static void ThrowMismatch(const TKey& eventType, const std::type_info& stored,
                                                                  const std::type_info& wanted) {
    throw EventTypeMismatch("event " + detail::KeyText(eventType) + " holds callbacks of type " +
                            detail::TypeName(stored) + ", not " + detail::TypeName(wanted));
  }

  // Takes slot `i` out of the current list by stamping it; erased by Compact (outside sends) or
  // when the outermost send ends.
  template <class... Args>
  void Drop(const TKey& eventType, detail::TypedEntry<Args...>& entry, std::size_t i) {
    auto& slot = entry.slots[i];
    if (slot.removed != kCurrent) return;
    slot.removed = changes_;
    --entry.current;
    MarkDirty(eventType, entry);
  }

  template <class... Args>
  void Add(const TKey& eventType, const DelegateCallBack<Args...>& callback) {
    if (callback.Empty()) return;
    Forget();
    Entry* base = _eventDic.Find(eventType);
    if (base != nullptr && base->current == 0 && !(*base->type == typeid(DelegateCallBack<Args...>))) {
      // An emptied list (during a send) of another type: the key starts afresh.
      std::unique_ptr<Entry> old = _eventDic.Take(eventType);
      if (sendDepth_ > 0) {
        retired_.push_back(std::move(old));
        unsettled_ = true;
      }
      base = nullptr;
    }
    if (base == nullptr) {
      bool any = false;
      for (const auto& r : callback.Registrations()) any = any || r.Live();
      if (!any) return;
      base = &_eventDic.Insert(eventType, std::make_unique<detail::TypedEntry<Args...>>());
    }
    auto& entry = Typed<Args...>(eventType, *base);
    ++changes_;
    // Registrations of destroyed targets leave the list at this change.
    for (std::size_t i = 0; i < entry.slots.size(); ++i) {
      if (!entry.slots[i].reg.Live()) Drop(eventType, entry, i);
    }
    const auto& added = callback.Registrations();
    std::size_t live = 0;
    for (const auto& r : added) live += r.Live() ? 1 : 0;
    if (sendDepth_ > 0 && entry.slots.size() + live > entry.slots.capacity()) {
      // A send may be walking the array: grow into a copy and keep the old one until it ends.
      std::vector<typename detail::TypedEntry<Args...>::Slot> grown;
      grown.reserve(std::max<std::size_t>(2 * entry.slots.capacity(), entry.slots.size() + live));
      grown.insert(grown.end(), entry.slots.begin(), entry.slots.end());
      entry.outgrown.push_back(std::move(entry.slots));
      entry.slots = std::move(grown);
      MarkDirty(eventType, entry);
    }
    for (const auto& r : added) {
      if (!r.Live()) continue;
      entry.slots.push_back({r, kCurrent});
      ++entry.current;
    }
    if (sendDepth_ == 0) Compact(eventType, entry);
  }

  template <class... Args>
  void Remove(const TKey& eventType, const DelegateCallBack<Args...>& callback) {
    Forget();
    Entry* base = _eventDic.Find(eventType);
    if (base == nullptr || base->current == 0) return;
    auto& entry = Typed<Args...>(eventType, *base);
    const auto& theirs = callback.Registrations();
    if (theirs.empty() || theirs.size() > entry.current) return;
    // Positions of the current registrations, to find the last contiguous run equal to `theirs`.
    std::vector<std::size_t> at;
    at.reserve(entry.current);
    for (std::size_t i = 0; i < entry.slots.size(); ++i) {
      if (entry.slots[i].removed == kCurrent) at.push_back(i);
    }
    for (std::size_t start = at.size() - theirs.size() + 1; start-- > 0;) {
      bool match = true;
      for (std::size_t k = 0; k < theirs.size() && match; ++k) match = entry.slots[at[start + k]].reg == theirs[k];
      if (!match) continue;
      ++changes_;
      for (std::size_t k = 0; k < theirs.size(); ++k) Drop(eventType, entry, at[start + k]);
      if (sendDepth_ == 0) Compact(eventType, entry);
      return;
    }
  }

  // Outside sends a change is settled at once: the list holds only current registrations.
  template <class... Args>
  void Compact(const TKey& eventType, detail::TypedEntry<Args...>& entry) {
    if (!entry.dirty) return;
    entry.Settle();
    if (entry.current == 0) _eventDic.Take(eventType);
  }

  template <class... Args, class... Values>
  void Call(const TKey& eventType, Values&... values) {
    using Slot = typename detail::TypedEntry<Args...>::Slot;
    const std::type_info& wanted = typeid(DelegateCallBack<Args...>);
    const Slot* slot = nullptr;
    const Slot* end = nullptr;
    if (LastIs(eventType, wanted)) {
      slot = static_cast<const Slot*>(last_.begin);
      end = static_cast<const Slot*>(last_.end);
    } else {
      const auto [key, base] = _eventDic.Locate(eventType);
      if (base == nullptr || base->current == 0) return;
      auto& entry = Typed<Args...>(eventType, *base);
      slot = entry.slots.data();
      end = slot + entry.slots.size();
      if constexpr (kKeyByValue) {
        last_ = {*key, &wanted, slot, end};
      } else {
        last_ = {key, &wanted, slot, end};
      }
    }
    const std::uint64_t at = changes_;
    // Walked in place: nothing is erased or moved while a send runs (see SendScope).
    SendScope scope(*this);
    for (; slot != end; ++slot) {
      if (slot->In(at) && slot->reg.Live()) slot->reg.invoke(values...);
    }
  }
};

}  // namespace Orvex::Extends
