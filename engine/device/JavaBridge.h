#pragma once
// The bridge to the phone's Java runtime, as the program sees it: static calls on named
// classes (string and bool arguments, string results), static fields, methods of Java
// objects (such as the current activity and the services it hands out), and the reverse
// channel on which Java code sends a string to a method of a named scene object. On the
// desktop the "Java classes" are C++ objects registered under their Java names
// (DesktopRuntime.h, Companions.h); tests register scripted JavaMethodTables.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class JavaObject;
using JavaObjectPtr = std::shared_ptr<JavaObject>;

// An argument: a string, a bool, a 64-bit integer (Java long) or a Java object.
using JavaArg = std::variant<std::string, bool, std::int64_t, JavaObjectPtr>;
using JavaArgs = std::vector<JavaArg>;
// What a field or an object method gives: a string or a Java object.
using JavaValue = std::variant<std::string, JavaObjectPtr>;

// An instance of a Java class, with its methods by name.
class JavaObject {
 public:
  virtual ~JavaObject() = default;
  virtual bool HasMethod(const std::string& method) const = 0;
  // The method's result; none for a method that returns nothing.
  virtual std::optional<JavaValue> Call(const std::string& method, const JavaArgs& args) = 0;
};

// A Java class: static methods by name.
class JavaClass {
 public:
  virtual ~JavaClass() = default;
  virtual bool HasMethod(const std::string& method) const = 0;
  // The method's string result; none for a method that returns nothing.
  virtual std::optional<std::string> CallStatic(const std::string& method, const JavaArgs& args) = 0;
  // A static field's value; none when the class has no such field.
  virtual std::optional<JavaValue> GetStatic(const std::string& field) const {
    (void)field;
    return std::nullopt;
  }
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
  void DefineStatic(std::string field, JavaValue value) { fields_[std::move(field)] = std::move(value); }

  bool HasMethod(const std::string& method) const override { return methods_.count(method) != 0; }
  std::optional<std::string> CallStatic(const std::string& method, const JavaArgs& args) override;
  std::optional<JavaValue> GetStatic(const std::string& field) const override;

  const std::vector<Call>& Calls() const { return calls_; }
  std::size_t CallCount(const std::string& method) const;

 private:
  std::map<std::string, Method> methods_;
  std::map<std::string, JavaValue> fields_;
  std::vector<Call> calls_;
};

// A Java object built from named handlers; records every call like JavaMethodTable.
class ScriptedJavaObject : public JavaObject {
 public:
  using Method = std::function<std::optional<JavaValue>(const JavaArgs&)>;

  void Define(std::string method, Method handler) { methods_[std::move(method)] = std::move(handler); }
  bool HasMethod(const std::string& method) const override { return methods_.count(method) != 0; }
  std::optional<JavaValue> Call(const std::string& method, const JavaArgs& args) override;

  const std::vector<JavaMethodTable::Call>& Calls() const { return calls_; }

 private:
  std::map<std::string, Method> methods_;
  std::vector<JavaMethodTable::Call> calls_;
};

class JavaBridge {
 public:
  static void RegisterClass(std::string className, std::shared_ptr<JavaClass> javaClass);
  static void UnregisterClass(const std::string& className);
  // A missing class or method logs a warning (naming class and method, never arguments)
  // and gives none.
  static std::optional<std::string> CallStatic(const std::string& className, const std::string& method,
                                               const JavaArgs& args = {});
  // A static field; a missing class or field logs a warning and gives none.
  static std::optional<JavaValue> GetStatic(const std::string& className, const std::string& field);
  // A method of `object`; a null object or a missing method logs a warning and gives none.
  static std::optional<JavaValue> Call(const JavaObjectPtr& object, const std::string& method,
                                       const JavaArgs& args = {});
  // How many calls and field reads went through the bridge since the last Reset.
  static std::size_t Traffic();

  // Typed views of a value: the string or object it holds, else none / nullptr.
  static std::optional<std::string> AsString(const std::optional<JavaValue>& value);
  static JavaObjectPtr AsObject(const std::optional<JavaValue>& value);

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
};

}  // namespace engine
