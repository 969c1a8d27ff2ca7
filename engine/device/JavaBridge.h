#pragma once
// The bridge to the phone's Java runtime, as the program sees it: static calls on named
// classes (string and bool arguments, string results) and the reverse channel on which
// Java code sends a string to a method of a named scene object. On the desktop the
// "Java classes" are C++ objects registered under their Java names; tests register
// scripted JavaMethodTables.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

using JavaArg = std::variant<std::string, bool>;
using JavaArgs = std::vector<JavaArg>;

// A Java class: static methods by name.
class JavaClass {
 public:
  virtual ~JavaClass() = default;
  virtual bool HasMethod(const std::string& method) const = 0;
  // The method's string result; none for a method that returns nothing.
  virtual std::optional<std::string> CallStatic(const std::string& method, const JavaArgs& args) = 0;
};

// A Java class built from named handlers. Records every call, so tests can check what
// was passed; desktop companions are built on it too.
class JavaMethodTable : public JavaClass {
 public:
  using Method = std::function<std::optional<std::string>(const JavaArgs&)>;
  struct Call {
    std::string method;
    JavaArgs args;
  };

  void Define(std::string method, Method handler) { methods_[std::move(method)] = std::move(handler); }
  // A method that always answers `result`.
  void Answer(std::string method, std::string result);

  bool HasMethod(const std::string& method) const override { return methods_.count(method) != 0; }
  std::optional<std::string> CallStatic(const std::string& method, const JavaArgs& args) override;

  const std::vector<Call>& Calls() const { return calls_; }
  std::size_t CallCount(const std::string& method) const;

 private:
  std::map<std::string, Method> methods_;
  std::vector<Call> calls_;
};

class JavaBridge {
 public:
  static void RegisterClass(std::string className, std::shared_ptr<JavaClass> javaClass);
  static void UnregisterClass(const std::string& className);
  // A missing class or method logs a warning (naming class and method, never arguments)
  // and gives none.
  static std::optional<std::string> CallStatic(const std::string& className, const std::string& method,
                                               const JavaArgs& args = {});

  // The reverse channel. A receiver is a method of a named scene object.
  using Receiver = std::function<void(const std::string& message)>;
  static void RegisterReceiver(std::string objectName, std::string method, Receiver receiver);
  // Removes every method of that object.
  static void UnregisterReceiver(const std::string& objectName);
  // Safe from any thread. Messages are held until DeliverMessages runs on the main thread
  // (once per frame, between frames) and reach their receivers in the order sent.
  static void SendMessage(std::string objectName, std::string method, std::string message);
  // Delivers what was queued before the call; returns how many messages it handled.
  // A message to an unknown object or method is dropped with a warning (without its text).
  static std::size_t DeliverMessages();
  static std::size_t PendingMessages();

  // Forgets every class, receiver and pending message (tests).
  static void Reset();
};

}  // namespace engine
