// The far end of a serial line for tests: a pseudo-terminal pair whose master side a peer thread
// drives from a script (write these bytes at that time, hang up at that time) while it records
// everything the channel sends. The slave side is what the channel opens as a COM port.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PtyPeer {
 public:
  PtyPeer();
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  const std::string& slavePath() const { return slavePath_; }
  // The master side, for reading the line settings the channel made.
  int master() const { return master_; }
  // Maps COM<number> of the simulated device to this pair's slave side.
  void AttachAs(uint32_t comNumber) const;

  // The peer writes `bytes` to the line `delayMs` from now.
  void WriteAfter(int delayMs, std::string bytes);
  // The peer closes the master side `delayMs` from now: the line hangs up.
  void HangUpAfter(int delayMs);
  // The peer stops or resumes reading what the channel sends, so the line's buffers fill up.
  void SetReading(bool reading);

  // Waits until at least `count` bytes have arrived from the channel, or `timeoutMs` pass;
  // returns everything that arrived.
  std::string WaitReceived(size_t count, int timeoutMs);
  // Waits until the channel's side of the line holds at least `count` unread bytes, or
  // `timeoutMs` pass; true when it does.
  bool WaitQueued(size_t count, int timeoutMs);
  // When the peer took the first step of its script, read just before it wrote those bytes or
  // hung up, so that nothing the step caused can be seen earlier; the clock's epoch until then.
  std::chrono::steady_clock::time_point FirstStepAt();

 private:
  struct Step {
    std::chrono::steady_clock::time_point at;
    bool hangUp;
    std::string bytes;
  };
  void Run();

  int master_ = -1;
  int keeper_ = -1;  // a slave descriptor held open, so the master never reads a hang-up
  int wake_ = -1;
  std::string slavePath_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Step> script_;
  std::chrono::steady_clock::time_point firstStepAt_{};
  std::string received_;
  bool reading_ = true;
  bool stop_ = false;
  std::thread thread_;
};
