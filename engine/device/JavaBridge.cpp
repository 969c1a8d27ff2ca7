/*
 * Passes calls between the program and objects registered under Java names, in both directions.
 * Outgoing calls look up a class, or take an object handle, check that the method exists and then
 * run its handler, with an empty optional for every miss. Incoming messages are queued by
 * SendMessage from whichever thread has them and run later by DeliverMessages, which looks up each
 * receiver by object and method. All of this lives in one BridgeState. Its mutex guards only the
 * message queue, so the class and receiver maps and the traffic count must stay on the main
 * thread.
 */
#include "engine/device/JavaBridge.h"
#include "engine/core/EngineState.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {

struct Message {
  std::string object;
  std::string method;
  std::string text;
};

struct BridgeState {
  std::map<std::string, std::shared_ptr<JavaClass>> classes;
  // Keyed by object name, then method name, so one object can have several receivers.
  std::map<std::pair<std::string, std::string>, JavaBridge::Receiver> receivers;
  std::size_t traffic = 0;
  std::mutex queueMutex;
  std::vector<Message> queue;
  // Written only while queueMutex is held, so it cannot drift from the queue it describes.
  std::atomic<std::size_t> queued{0};  // queue.size() as of the last change, read without the lock
  std::vector<Message> spare;  // the last delivered batch's storage, reused by the next one
};

BridgeState& State() { return EngineState::Part<BridgeState>(); }

}  // namespace

void JavaMethodTable::Answer(std::string method, std::string result) {
  Define(std::move(method), [result = std::move(result)](const JavaArgs&) { return result; });
}

std::optional<std::string> JavaMethodTable::CallStatic(const std::string& method, const JavaArgs& args) {
  // Recorded before the lookup, so a direct call to an undefined method still shows up in Calls().
  calls_.push_back({method, args});
  auto it = methods_.find(method);
  // HasMethod is true even for a name defined with an empty handler; testing the handler here
  // gives none instead of std::bad_function_call.
  if (it == methods_.end() || !it->second) return std::nullopt;
  return it->second(args);
}

std::optional<JavaValue> JavaMethodTable::GetStatic(const std::string& field) const {
  auto it = fields_.find(field);
  if (it == fields_.end()) return std::nullopt;
  return it->second;
}

std::optional<JavaValue> ScriptedJavaObject::Call(const std::string& method, const JavaArgs& args) {
  calls_.push_back({method, args});
  auto it = methods_.find(method);
  if (it == methods_.end() || !it->second) return std::nullopt;
  return it->second(args);
}

std::size_t JavaMethodTable::CallCount(const std::string& method) const {
  return static_cast<std::size_t>(
      std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.method == method; }));
}

void JavaBridge::RegisterClass(std::string className, std::shared_ptr<JavaClass> javaClass) {
  State().classes[std::move(className)] = std::move(javaClass);
}

void JavaBridge::UnregisterClass(const std::string& className) { State().classes.erase(className); }

std::optional<std::string> JavaBridge::CallStatic(const std::string& className, const std::string& method,
                                                  const JavaArgs& args) {
  // Counted before the checks, so calls that find no class or method are part of Traffic() too.
  ++State().traffic;
  auto it = State().classes.find(className);
  if (it == State().classes.end() || !it->second) {
    log::Warning("JavaBridge: no class " + className + " for " + method);
    return std::nullopt;
  }
  // Keep the class alive even if the call unregisters it.
  std::shared_ptr<JavaClass> target = it->second;
  // Asked first because CallStatic also gives none for a method that returns nothing; only this
  // check tells a missing method apart and earns the warning.
  if (!target->HasMethod(method)) {
    log::Warning("JavaBridge: no method " + className + "." + method);
    return std::nullopt;
  }
  return target->CallStatic(method, args);
}

std::optional<JavaValue> JavaBridge::GetStatic(const std::string& className, const std::string& field) {
  ++State().traffic;
  auto it = State().classes.find(className);
  std::optional<JavaValue> value;
  if (it != State().classes.end() && it->second) value = it->second->GetStatic(field);
  if (!value) log::Warning("JavaBridge: no static field " + className + "." + field);
  return value;
}

std::optional<JavaValue> JavaBridge::Call(const JavaObjectPtr& object, const std::string& method,
                                          const JavaArgs& args) {
  ++State().traffic;
  if (!object) {
    log::Warning("JavaBridge: " + method + " called on a null object");
    return std::nullopt;
  }
  if (!object->HasMethod(method)) {
    log::Warning("JavaBridge: the object has no method " + method);
    return std::nullopt;
  }
  JavaObjectPtr keep = object;  // alive even if the call drops the last other reference
  return keep->Call(method, args);
}

std::size_t JavaBridge::Traffic() { return State().traffic; }

std::optional<std::string> JavaBridge::AsString(const std::optional<JavaValue>& value) {
  if (!value || !std::holds_alternative<std::string>(*value)) return std::nullopt;
  return std::get<std::string>(*value);
}

JavaObjectPtr JavaBridge::AsObject(const std::optional<JavaValue>& value) {
  // Gives nullptr both for no value and for a string; a stored null object looks the same to the
  // caller.
  if (!value || !std::holds_alternative<JavaObjectPtr>(*value)) return nullptr;
  return std::get<JavaObjectPtr>(*value);
}

void JavaBridge::RegisterReceiver(std::string objectName, std::string method, Receiver receiver) {
  State().receivers[{std::move(objectName), std::move(method)}] = std::move(receiver);
}

void JavaBridge::UnregisterReceiver(const std::string& objectName) {
  auto& receivers = State().receivers;
  for (auto it = receivers.begin(); it != receivers.end();) {
    // erase returns the entry after the removed one, so the iterator moves on by either branch and
    // never refers to an erased entry.
    it = it->first.first == objectName ? receivers.erase(it) : std::next(it);
  }
}

void JavaBridge::SendMessage(std::string objectName, std::string method, std::string message) {
  auto& state = State();
  std::lock_guard lock(state.queueMutex);
  state.queue.push_back({std::move(objectName), std::move(method), std::move(message)});
  state.queued.store(state.queue.size(), std::memory_order_release);
}

std::size_t JavaBridge::DeliverMessages() {
  auto& state = State();
  // Called every frame: most frames find nothing queued and take no lock.
  if (state.queued.load(std::memory_order_acquire) == 0) return 0;
  std::vector<Message> batch;
  // Borrows the spare storage, which is empty but may have capacity; the swap under the lock then
  // hands it to the queue, so senders can often append without allocating.
  batch.swap(state.spare);
  {
    std::lock_guard lock(state.queueMutex);
    if (state.queue.empty()) {
      // Another delivery emptied the queue after the count was read, so the borrowed storage goes
      // back.
      batch.swap(state.spare);
      return 0;
    }
    // Taking the whole queue at once keeps receivers outside the lock, so they may call
    // SendMessage. With two messages queued and the first receiver sending a third, this call
    // returns 2 and the third waits for the next one.
    batch.swap(state.queue);
    // Relaxed is enough: a zero announces no data, and the mutex orders it against the senders'
    // stores.
    state.queued.store(0, std::memory_order_relaxed);
  }
  for (const Message& m : batch) {
    auto it = state.receivers.find({m.object, m.method});
    if (it == state.receivers.end() || !it->second) {
      log::Warning("JavaBridge: no receiver " + m.object + "." + m.method + " for a message");
      continue;
    }
    Receiver receiver = it->second;  // a copy: the receiver may unregister itself
    // Caught per message: the batch has already left the queue, so an escaping exception would
    // lose the messages behind this one.
    try {
      receiver(m.text);
    } catch (const std::exception& e) {
      log::Error("JavaBridge: receiver " + m.object + "." + m.method + " failed: " + e.what());
    } catch (...) {
      log::Error("JavaBridge: receiver " + m.object + "." + m.method + " failed: unknown exception");
    }
  }
  // Taken before the clear, and includes messages that were dropped or whose receiver failed.
  const std::size_t delivered = batch.size();
  batch.clear();
  // A receiver may itself have run DeliverMessages and left storage in spare; the larger of the
  // two is kept.
  if (state.spare.capacity() < batch.capacity()) state.spare.swap(batch);
  return delivered;
}

std::size_t JavaBridge::PendingMessages() {
  auto& state = State();
  std::lock_guard lock(state.queueMutex);
  return state.queue.size();
}

}  // namespace engine
