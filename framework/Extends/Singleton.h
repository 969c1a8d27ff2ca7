#pragma once
// One lazily created instance per manager class, kept for the rest of the process.
namespace Orvex::Extends {

template <class T>
class Singleton {
 public:
  Singleton(const Singleton&) = delete;
  Singleton& operator=(const Singleton&) = delete;

  // The single T, created with T's default constructor on the first call. Main thread only:
  // the first call must not race with another.
  static T& Ins() {
    if (_ince == nullptr) _ince = new T();
    return *_ince;
  }

 protected:
  Singleton() = default;
  ~Singleton() = default;

 private:
  // Never destroyed or replaced once set.
  static inline T* _ince = nullptr;
};

}  // namespace Orvex::Extends
