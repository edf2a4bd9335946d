// Storage for a library-wide object that the start-up builds and tears down itself, in an order
// of its own, instead of leaving construction and destruction to the compiler's static
// initialisation. The storage is constant-initialised and trivially destructible.
#pragma once

#include <new>
#include <utility>

template <class T>
class StaticObject {
 public:
  constexpr StaticObject() = default;
  StaticObject(const StaticObject&) = delete;
  StaticObject& operator=(const StaticObject&) = delete;

  template <class... Args>
  T& Build(Args&&... args) {
    T* object = new (storage_) T(std::forward<Args>(args)...);
    built_ = true;
    return *object;
  }
  // Destroys the object when it was built; safe to call more than once.
  void Destroy() {
    if (!built_) return;
    built_ = false;
    Get().~T();
  }
  bool built() const { return built_; }
  // Through void*, as placement new did: the storage is aligned for T, which a direct cast from
  // the byte array does not show (-Wcast-align on targets with strict alignment).
  T& Get() { return *std::launder(static_cast<T*>(static_cast<void*>(storage_))); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)] = {};
  bool built_ = false;
};
