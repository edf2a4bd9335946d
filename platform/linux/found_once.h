// A device of the host found once and then used by every call, so that a getter costs one read of
// its attribute rather than a folder listing. A use that fails on the device found earlier looks
// for it again once, and is tried again only when another device is found (a card changed, a
// device unplugged and another one there): the same device failing keeps its own reason, and a
// change such as a brightness request is not made twice.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "runtime/result.h"

namespace linuxhw {

template <class Device>
class FoundOnce {
 public:
  explicit FoundOnce(std::function<Result<Device>()> find) : find_(std::move(find)) {}

  // What `use` gives on the device, found first when need be; the finding's failure when it is not
  // there. Any thread; `use` runs without the lock.
  template <class Use>
  auto With(Use use) -> decltype(use(std::declval<const Device&>())) {
    std::shared_ptr<const Device> known = Known();
    if (known) {
      auto used = use(*known);
      if (used) return used;
      Result<Device> found = find_();
      if (!found || *found == *known) return used;
      return UseFound(std::move(*found), use);
    }
    Result<Device> found = find_();
    if (!found) return found.failure();
    return UseFound(std::move(*found), use);
  }

 private:
  template <class Use>
  auto UseFound(Device found, Use& use) -> decltype(use(std::declval<const Device&>())) {
    auto device = std::make_shared<const Device>(std::move(found));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      device_ = device;
    }
    return use(*device);
  }

  std::shared_ptr<const Device> Known() {
    std::lock_guard<std::mutex> lock(mutex_);
    return device_;
  }

  const std::function<Result<Device>()> find_;
  std::mutex mutex_;
  std::shared_ptr<const Device> device_;
};

}  // namespace linuxhw
