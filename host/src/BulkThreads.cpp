// BulkThreads: the thread count of the host library's bulk work and the
// running of its parts on a pool of kept threads.
#include <yelmora/BulkThreads.h>

#include <yelmora/Graph.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace ymr {

namespace {

unsigned int machineThreads() {
  // Asked once: the library reads the count for every job it cuts.
  static const unsigned int cores = std::max(1u, std::thread::hardware_concurrency());
  return cores;
}

std::atomic<unsigned int> threadCount{0}; // 0: not set, the machine's cores

// Set while this thread runs a part of a bulk job, on the pool's threads and
// on the job's calling thread alike: a job started from inside a part runs
// inline, since the pool is busy with the outer one.
thread_local bool inBulkJob = false;

// One bulk job: part 0 is the calling thread's (callers report progress
// from it); the others are claimed one by one by whichever thread comes
// first, so a part left by a thread that wakes late is done by the others.
// The result does not depend on who runs a part (each writes its own share).
struct Job {
  Job(unsigned int partCount, const std::function<void(unsigned int)>& work)
      : parts(partCount), part(work), failures(partCount) {}

  void run(unsigned int p) {
    try {
      part(p);
    } catch (...) {
      failures[p] = std::current_exception();
    }
  }

  // Claims and runs parts from 1 on until none is left.
  void runClaimed() {
    for (unsigned int p = next.fetch_add(1); p < parts; p = next.fetch_add(1))
      run(p);
  }

  // The calling thread's share: part 0, then whatever is left.
  void runOwn() {
    run(0);
    runClaimed();
  }

  void rethrowFirst() const {
    for (const std::exception_ptr& failure : failures)
      if (failure)
        std::rethrow_exception(failure);
  }

  const unsigned int parts;
  const std::function<void(unsigned int)>& part;
  std::vector<std::exception_ptr> failures; // by part, each written by its runner
  std::atomic<unsigned int> next{1};
};

// Runs every part on the calling thread, for a job inside a job.
void runInline(unsigned int parts, const std::function<void(unsigned int)>& part) {
  Job job(parts, part);
  job.runOwn();
  job.rethrowFirst();
}

// Runs a job on fresh threads that end with it, for a job started while the
// pool serves another thread's job, or once the pool has been shut down.
void runOnFreshThreads(unsigned int parts, const std::function<void(unsigned int)>& part) {
  Job job(parts, part);
  std::vector<std::thread> workers;
  workers.reserve(parts - 1);
  for (unsigned int p = 1; p < parts; ++p) {
    try {
      workers.emplace_back([&job] {
        inBulkJob = true;
        job.runClaimed();
      });
    } catch (const std::system_error&) {
      break; // no thread to be had: the others claim its parts
    }
  }
  inBulkJob = true;
  job.runOwn();
  inBulkJob = false;
  for (std::thread& worker : workers)
    worker.join();
  job.rethrowFirst();
}

// The kept threads. They are started when a job first needs them, wait for
// the next job between jobs, and are joined when the library's statics are
// destroyed (at exit or when the library is unloaded). One job at a time:
// the thread that holds `owner` hands the pool tickets, one per part beyond
// its own, and each woken thread takes one and claims parts until none is
// left. A forked child has none of the parent's threads: it drops the pool
// it inherited without touching it (its lock may have been held by a thread
// that does not exist there) and starts a pool of its own on its first job.
class Pool {
public:
  // Runs the job on the pool, or returns false when the pool is taken by
  // another thread's job or shut down.
  bool tryRun(unsigned int parts, const std::function<void(unsigned int)>& part) {
    std::unique_lock<std::mutex> own(owner, std::try_to_lock);
    if (!own.owns_lock())
      return false;
    Job job(parts, part);
    {
      std::lock_guard<std::mutex> hold(lock);
      if (stopping)
        return false;
      grow(parts - 1);
      current = &job;
      tickets = parts - 1;
    }
    for (unsigned int t = 1; t < parts; ++t)
      wake.notify_one();
    inBulkJob = true;
    job.runOwn();
    inBulkJob = false;
    {
      // A thread that has not taken its ticket yet finds none and sleeps on;
      // one that has took the job's address and is waited for.
      std::unique_lock<std::mutex> hold(lock);
      tickets = 0;
      idle.wait(hold, [this] { return running == 0; });
      current = nullptr;
    }
    job.rethrowFirst();
    return true;
  }

  // Ends and joins the threads; jobs from now on run on fresh threads. When
  // the process ends from inside a part, the threads are left as they are:
  // the job's caller waits for that part.
  void shutDown() {
    if (inBulkJob)
      return;
    std::lock_guard<std::mutex> own(owner);
    {
      std::lock_guard<std::mutex> hold(lock);
      stopping = true;
    }
    wake.notify_all();
    for (std::thread& worker : workers)
      worker.join();
    workers.clear();
  }

private:
  // Starts threads until there are `wanted`, as far as the system allows:
  // parts without a thread are claimed by the others.
  void grow(unsigned int wanted) {
    while (workers.size() < wanted) {
      try {
        workers.emplace_back([this] { serve(); });
      } catch (const std::system_error&) {
        return;
      }
    }
  }

  void serve() {
    inBulkJob = true;
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      wake.wait(hold, [this] { return stopping || tickets > 0; });
      if (stopping)
        return;
      --tickets;
      ++running;
      Job* job = current;
      hold.unlock();
      job->runClaimed();
      hold.lock();
      if (--running == 0)
        idle.notify_one();
    }
  }

  std::mutex owner; // held by the thread whose job the pool runs
  std::mutex lock;  // guards the fields below
  std::condition_variable wake;
  std::condition_variable idle;
  Job* current = nullptr;
  unsigned int tickets = 0; // parts offered to threads not yet woken
  unsigned int running = 0; // threads that took a ticket and have not returned
  bool stopping = false;
  std::vector<std::thread> workers;
};

// The pool of this process. It is never freed, only shut down, so that a job
// started while other statics are destroyed still finds it; a pool dropped
// in a forked child stays reachable here.
std::atomic<Pool*> processPool{nullptr};
std::vector<Pool*>* droppedPools = nullptr;
std::mutex poolStart;

// The start of a pool is kept out of a fork, so that the child finds
// `poolStart` free.
void lockPoolStart() {
  poolStart.lock();
}

void unlockPoolStart() {
  poolStart.unlock();
}

void dropPoolInChild() {
  poolStart.unlock();
  // Only this thread exists in the child; the dropped pool's locks and
  // threads are the parent's and must not be touched.
  if (Pool* inherited = processPool.exchange(nullptr)) {
    if (droppedPools == nullptr)
      droppedPools = new std::vector<Pool*>;
    droppedPools->push_back(inherited);
  }
  inBulkJob = false;
}

struct PoolEnd {
  ~PoolEnd() {
    if (Pool* pool = processPool.load())
      pool->shutDown();
  }
};
PoolEnd poolEnd;

Pool* pool() {
  if (Pool* existing = processPool.load(std::memory_order_acquire))
    return existing;
  std::lock_guard<std::mutex> hold(poolStart);
  if (Pool* existing = processPool.load())
    return existing;
  static const bool registered =
      pthread_atfork(lockPoolStart, unlockPoolStart, dropPoolInChild) == 0;
  if (!registered)
    return nullptr; // a child could not drop the pool: keep to fresh threads
  Pool* fresh = new Pool;
  processPool.store(fresh, std::memory_order_release);
  return fresh;
}

} // namespace

void setBulkThreads(unsigned int count) {
  threadCount = count;
}

unsigned int bulkThreads() {
  const unsigned int count = threadCount;
  return count == 0 ? machineThreads() : count;
}

unsigned int bulkParts(std::size_t work) {
  // A smaller part saves less than handing it to another thread costs on a
  // busy machine.
  constexpr std::size_t SMALLEST_PART = std::size_t(1) << 17;
  const unsigned int threads = bulkThreads();
  if (threads <= 1 || work < 2 * SMALLEST_PART)
    return 1;
  const std::size_t fit = work / SMALLEST_PART;
  return fit < threads ? static_cast<unsigned int>(fit) : threads;
}

void runParts(unsigned int parts, const std::function<void(unsigned int)>& part) {
  if (parts <= 1) {
    if (parts == 1)
      part(0);
    return;
  }
  if (inBulkJob) {
    runInline(parts, part);
    return;
  }
  Pool* kept = pool();
  if (kept == nullptr || !kept->tryRun(parts, part))
    runOnFreshThreads(parts, part);
}

} // namespace ymr
