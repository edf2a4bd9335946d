// The scripted far end of a serial line: a thread on the master side of a pseudo-terminal that
// writes, waits and hangs up on cue and records what the channel sends.
#include "testing/pty_peer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/device/control.h"

PtyPeer::PtyPeer() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(master_, 0);
  EXPECT_EQ(grantpt(master_), 0);
  EXPECT_EQ(unlockpt(master_), 0);
  char name[128] = {};
  EXPECT_EQ(ptsname_r(master_, name, sizeof name), 0);
  slavePath_ = name;
  // Holding the slave side open keeps the line up while the channel opens and closes it; with no
  // slave open, Linux reports a hang-up on the master. WaitQueued also queries this descriptor.
  keeper_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  EXPECT_GE(keeper_, 0);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Started last, because Run uses the descriptors opened above.
  thread_ = std::thread([this] { Run(); });
}

PtyPeer::~PtyPeer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  uint64_t one = 1;
  [[maybe_unused]] ssize_t done = write(wake_, &one, sizeof one);
  // The thread must end before the descriptors close, since Run polls them without the lock. After
  // a scripted hang-up two of them are already -1.
  thread_.join();
  if (master_ >= 0) close(master_);
  if (keeper_ >= 0) close(keeper_);
  close(wake_);
}

void PtyPeer::AttachAs(uint32_t comNumber) const {
  std::string path = slavePath_;
  sim::Update([&](sim::DeviceState& state) { state.serialPorts[comNumber] = path; });
}

void PtyPeer::WriteAfter(int delayMs, std::string bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The delay counts from this call, not from the previous step, so a later call with a shorter
    // delay runs first.
    script_.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), false,
                       std::move(bytes)});
  }
  uint64_t one = 1;
  [[maybe_unused]] ssize_t done = write(wake_, &one, sizeof one);
}

void PtyPeer::HangUpAfter(int delayMs) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    script_.push_back(
        {std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), true, {}});
  }
  uint64_t one = 1;
  [[maybe_unused]] ssize_t done = write(wake_, &one, sizeof one);
}

// While reading is off, sent bytes stay in the line and WaitReceived doesn't see them. The wake
// makes Run rebuild its poll set at once.
void PtyPeer::SetReading(bool reading) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    reading_ = reading;
  }
  uint64_t one = 1;
  [[maybe_unused]] ssize_t done = write(wake_, &one, sizeof one);
}

// Returns everything received so far without consuming it. After a timeout that may be fewer than
// `count` bytes, so callers must check the text.
std::string PtyPeer::WaitReceived(size_t count, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                    [&] { return received_.size() >= count; });
  return received_;
}

// Counts bytes waiting on the slave side, written by this peer but not yet read. The lock keeps
// Run from closing `keeper_` during the query; after a hang-up the result is false.
bool PtyPeer::WaitQueued(size_t count, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int queued = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (keeper_ < 0 || ioctl(keeper_, FIONREAD, &queued) != 0) return false;
    }
    if (static_cast<size_t>(queued) >= count) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Gives the default time point until a step has run.
std::chrono::steady_clock::time_point PtyPeer::FirstStepAt() {
  std::lock_guard<std::mutex> lock(mutex_);
  return firstStepAt_;
}

void PtyPeer::Run() {
  std::string pending;  // bytes of due steps not yet taken by the line
  for (;;) {
    int timeout = 50;
    bool reading = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
      reading = reading_ && master_ >= 0;
      auto now = std::chrono::steady_clock::now();
      // Stable, so steps due at the same moment keep the order they were added in.
      std::stable_sort(script_.begin(), script_.end(),
                       [](const Step& a, const Step& b) { return a.at < b.at; });
      while (!script_.empty() && script_.front().at <= now) {
        if (firstStepAt_ == std::chrono::steady_clock::time_point{}) firstStepAt_ = now;
        Step step = std::move(script_.front());
        script_.erase(script_.begin());
        if (step.hangUp) {
          close(master_);
          close(keeper_);
          master_ = keeper_ = -1;
          // Bytes the line hasn't taken yet are lost with the hang-up.
          pending.clear();
        } else {
          pending += step.bytes;
        }
      }
      if (!script_.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(script_.front().at - now);
        // The cast drops fractions, so 2.7 ms left becomes 2; adding 1 avoids waking before the
        // step is due.
        timeout = static_cast<int>(std::clamp<int64_t>(left.count() + 1, 1, 50));
      }
    }
    if (master_ >= 0 && !pending.empty()) {
      ssize_t n = write(master_, pending.data(), pending.size());
      // The master doesn't block, so a full line may take part of the bytes or none; the rest
      // waits for POLLOUT.
      if (n > 0) pending.erase(0, static_cast<size_t>(n));
    }
    short events = 0;
    if (reading) events |= POLLIN;
    if (master_ >= 0 && !pending.empty()) events |= POLLOUT;
    // After a hang-up the first descriptor is -1, which poll ignores, leaving only the wake-up.
    pollfd polls[2] = {{master_, events, 0}, {wake_, POLLIN, 0}};
    poll(polls, 2, timeout);
    uint64_t drained = 0;
    // Resets the wake-up counter, without which poll would return at once every time.
    [[maybe_unused]] ssize_t done = read(wake_, &drained, sizeof drained);
    if (reading && (polls[0].revents & POLLIN) != 0) {
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.append(buffer, static_cast<size_t>(n));
        arrived_.notify_all();
      }
    }
  }
}
