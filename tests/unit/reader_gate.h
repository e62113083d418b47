// A gate in front of the worker's file reader, so a test can act while a read is under way:
// while closed, each read waits at it until it is opened or the worker's stop flag is set
// (then the read stops as a real one would). A stop that never comes lets the read through
// after a long while, so a worker that ignores its flag fails the test instead of hanging it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "molecules/molecule_worker.h"
#include "platform/stop_flag.h"

namespace gd::test {

class ReaderGate {
 public:
  MoleculeFileReader Reader() {
    return [this](const std::filesystem::path& folder, const std::filesystem::path& file) {
      Wait();
      return ReadFileInFolder(folder, file);
    };
  }
  void Close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  void Open() {
    const std::lock_guard lock(mutex_);
    closed_ = false;
    changed_.notify_all();
  }
  // Until `n` reads have reached the gate since it was made.
  bool WaitArrived(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return arrived_ >= n; });
  }
  int Stopped() {
    const std::lock_guard lock(mutex_);
    return stopped_;
  }

 private:
  static constexpr std::chrono::seconds kPatience{20};

  void Wait() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    const auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (closed_ && std::chrono::steady_clock::now() < give_up) {
      if (StopWasRequested()) {
        ++stopped_;
        throw StopRequested();
      }
      changed_.wait_for(lock, std::chrono::milliseconds(5));
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool closed_ = false;
  int arrived_ = 0;
  int stopped_ = 0;
};

}  // namespace gd::test
