#include "platform/gui/image_dc_threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/gui/image_dc.h"

namespace lv {

namespace gui_internal {
namespace {

constexpr int32_t kMaxParts = 8;

int32_t DefaultParts() {
  const unsigned hw = std::thread::hardware_concurrency();
  return std::clamp<int32_t>(hw == 0 ? 1 : static_cast<int32_t>(hw), 1, kMaxParts);
}

// Helper threads that sleep on a condition variable between jobs (no
// spinning: an idle pool costs nothing), created on the first parallel draw
// and kept for the life of the process, with the coverage masks they use.
class Pool {
 public:
  ~Pool() { Stop(); }

  std::mutex& Owner() { return owner_; }

  // Sets the number of parts (threads + caller) and the step threshold;
  // 0 restores either default. Called with the owner lock held.
  void Configure(int32_t parts, int64_t minSteps) {
    parts = parts <= 0 ? DefaultParts() : std::min(parts, kMaxParts);
    if (parts != Parts()) {
      Stop();
      parts_.store(parts, std::memory_order_relaxed);
    }
    minSteps_.store(minSteps < 0 ? 0 : minSteps, std::memory_order_relaxed);
  }

  int32_t Parts() const { return parts_.load(std::memory_order_relaxed); }
  int64_t MinSteps() const { return minSteps_.load(std::memory_order_relaxed); }

  // Starts the helper threads if they are not running; false if they could
  // not be started.
  bool Ensure() {
    const int32_t helpers = Parts() - 1;
    if (static_cast<int32_t>(threads_.size()) == helpers) {
      return true;
    }
    try {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = false;
      for (int32_t k = static_cast<int32_t>(threads_.size()); k < helpers; ++k) {
        // A new thread waits for the next job, not the last one.
        threads_.emplace_back([this, k, seen = generation_] { Loop(k + 1, seen); });
      }
    } catch (...) {
      Stop();
      return false;
    }
    return true;
  }

  // The masks of the current parts, each of at least words words; grown
  // (and the rest dropped) only for a larger surface or more parts.
  uint64_t* const* Masks(int64_t words) {
    if (words > maskWords_) {
      for (int32_t k = 0; k < kMaxParts; ++k) {
        masks_[k].reset();
        maskPtrs_[k] = nullptr;
      }
      maskWords_ = words;
    }
    for (int32_t k = 0; k < Parts(); ++k) {
      if (!masks_[k]) {
        // Zeroed once; every draw leaves them zero again.
        masks_[k].reset(new (std::nothrow) uint64_t[static_cast<size_t>(maskWords_)]());
        if (!masks_[k]) {
          return nullptr;
        }
        maskPtrs_[k] = masks_[k].get();
      }
    }
    return maskPtrs_;
  }

  void Run(PartJob job, void* context) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = job;
      context_ = context;
      pending_ = Parts() - 1;
      ++generation_;
    }
    wake_.notify_all();
    job(context, 0);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
  }

 private:
  void Loop(int32_t part, uint64_t seen) {
    for (;;) {
      PartJob job = nullptr;
      void* context = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
        if (stop_) {
          return;
        }
        seen = generation_;
        job = job_;
        context = context_;
      }
      job(context, part);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--pending_ == 0) {
          done_.notify_one();
        }
      }
    }
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) {
      t.join();
    }
    threads_.clear();
  }

  std::mutex owner_;  // held by the one caller drawing in parallel
  std::atomic<int32_t> parts_{DefaultParts()};
  std::atomic<int64_t> minSteps_{0};
  std::vector<std::thread> threads_;
  std::unique_ptr<uint64_t[]> masks_[kMaxParts];
  uint64_t* maskPtrs_[kMaxParts] = {};
  int64_t maskWords_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  bool stop_ = false;
  uint64_t generation_ = 0;
  int32_t pending_ = 0;
  PartJob job_ = nullptr;
  void* context_ = nullptr;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

}  // namespace

int32_t LineWalkParts() { return ThePool().Parts(); }

int64_t LineWalkMinSteps() { return ThePool().MinSteps(); }

LineWalkPoolLock::LineWalkPoolLock() {
  Pool& pool = ThePool();
  if (!pool.Owner().try_lock()) {
    return;
  }
  parts_ = pool.Parts();
  if (parts_ < 2 || !pool.Ensure()) {
    pool.Owner().unlock();
    parts_ = 1;
    return;
  }
  held_ = true;
}

LineWalkPoolLock::~LineWalkPoolLock() {
  if (held_) {
    ThePool().Owner().unlock();
  }
}

uint64_t* const* LineWalkPoolLock::Masks(int64_t words) { return held_ ? ThePool().Masks(words) : nullptr; }

void LineWalkPoolLock::Run(PartJob job, void* context) {
  if (held_) {
    ThePool().Run(job, context);
  }
}

}  // namespace gui_internal

void ImageDc::SetLineWalkThreads(int32_t parts, int64_t minSteps) {
  gui_internal::Pool& pool = gui_internal::ThePool();
  std::lock_guard<std::mutex> lock(pool.Owner());
  pool.Configure(parts, minSteps);
}

}  // namespace lv
