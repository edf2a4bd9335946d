// The pace of a replay: the bytes it may send in each tick of a hundredth of a second. A rate
// seldom divides by 100, so each tick adds a hundredth of it and the fraction left over is carried
// to the next tick: over any whole second the replay sends exactly its rate, whatever the rate.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

class RateBudget {
 public:
  static constexpr std::chrono::milliseconds kTick{10};
  static constexpr uint64_t kTicksPerSecond = 100;

  explicit RateBudget(uint32_t bytesPerSecond) : bytesPerSecond_(bytesPerSecond) {}

  // Starts the next tick: the whole bytes it may send.
  size_t Tick() {
    hundredths_ += bytesPerSecond_;
    size_t whole = static_cast<size_t>(hundredths_ / kTicksPerSecond);
    hundredths_ %= kTicksPerSecond;
    return whole;
  }

 private:
  uint64_t bytesPerSecond_;
  uint64_t hundredths_ = 0;  // of a byte, owed from earlier ticks
};
