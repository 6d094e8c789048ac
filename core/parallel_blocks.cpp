#include "core/parallel_blocks.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace lv_parallel {
namespace {

constexpr int kMaxThreads = 16;
// Blocks per thread: a few, so that a thread slowed by another program's
// work on its core does not hold up the whole step.
constexpr int kBlocksPerThread = 4;

struct Job {
  const std::function<void(int)>* block = nullptr;
  int count = 0;
  int next = 0;      // next block to hand out
  int finished = 0;  // blocks that have ended
  std::exception_ptr error;
};

class Pool {
 public:
  Pool() {
    cpu_set_t set;
    int cpus = 1;
    if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
    cpus = std::clamp(cpus, 1, kMaxThreads);
    for (int i = 1; i < cpus; ++i) workers_.emplace_back([this] { Work(); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  int Threads() const { return static_cast<int>(workers_.size()) + 1; }

  void Run(int count, const std::function<void(int)>& block) {
    Job job;
    job.block = &block;
    job.count = count;
    std::unique_lock<std::mutex> lock(mutex_);
    jobs_.push_back(&job);
    wake_.notify_all();
    while (job.next < job.count) RunOne(job, lock);
    done_.wait(lock, [&] { return job.finished == job.count; });
    lock.unlock();
    if (job.error) std::rethrow_exception(job.error);
  }

 private:
  // Takes the next block of job (the lock held) and runs it (the lock released).
  void RunOne(Job& job, std::unique_lock<std::mutex>& lock) {
    const int i = job.next++;
    if (job.next == job.count) jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
    lock.unlock();
    std::exception_ptr error;
    try {
      (*job.block)(i);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error && !job.error) job.error = error;
    if (++job.finished == job.count) done_.notify_all();
  }

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      RunOne(*jobs_.front(), lock);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Job*> jobs_;  // jobs with blocks still to hand out, oldest first
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

}  // namespace

void RunBlocks(int count, const std::function<void(int)>& block) {
  if (count <= 0) return;
  if (count == 1) {
    block(0);
    return;
  }
  ThePool().Run(count, block);
}

int BlockThreads() { return ThePool().Threads(); }

int SplitCount(long long total, long long minSize) {
  if (total <= 0) return 0;
  const long long byWork = std::max(1LL, total / std::max(1LL, minSize));
  const long long byThreads = static_cast<long long>(BlockThreads()) * kBlocksPerThread;
  return static_cast<int>(std::min(byWork, byThreads));
}

}  // namespace lv_parallel
