// BulkThreads: runParts on the kept threads: every part once and part 0 on
// the calling thread, threads that stay between jobs, jobs inside parts,
// exceptions, jobs from several threads at once, a forked child, and the end
// of the process with the threads asleep. Where a part has to run on another
// thread, part 0 waits until that part has started, so no test depends on
// how fast a thread wakes.
#include <yelmora/BulkThreads.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace ymr;

namespace {

pid_t threadId() {
  return ::gettid();
}

bool threadAlive(pid_t tid) {
  return ::access(("/proc/self/task/" + std::to_string(tid)).c_str(), F_OK) == 0;
}

// A flag one part raises and another waits for.
class Signal {
public:
  void raise() {
    {
      std::lock_guard<std::mutex> hold(lock);
      raised = true;
    }
    changed.notify_all();
  }
  void await() {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [this] { return raised; });
  }

private:
  std::mutex lock;
  std::condition_variable changed;
  bool raised = false;
};

// Runs a job of `parts` parts whose part 0 waits until part 1 has started,
// so that part 1 runs on a bulk thread; returns that thread's id.
pid_t idOfPartOne(unsigned int parts) {
  Signal started;
  std::atomic<pid_t> id{0};
  runParts(parts, [&](unsigned int part) {
    if (part == 1) {
      id = threadId();
      started.raise();
    } else if (part == 0) {
      started.await();
    }
  });
  return id;
}

// Runs a job whose `parts` parts all wait until every one has started, so
// that parts - 1 bulk threads run at once, each past its start-up; returns
// their ids. The wait is bounded only as a last guard, which reports itself.
std::set<pid_t> meetOnBulkThreads(unsigned int parts) {
  std::mutex lock;
  std::condition_variable arrivals;
  unsigned int arrived = 0;
  std::set<pid_t> ids;
  bool met = true;
  runParts(parts, [&](unsigned int) {
    std::unique_lock<std::mutex> hold(lock);
    ids.insert(threadId());
    if (++arrived == parts)
      arrivals.notify_all();
    met = arrivals.wait_for(hold, std::chrono::minutes(1), [&] { return arrived == parts; }) && met;
  });
  EXPECT_TRUE(met) << "the parts of a job did not all run at once within a minute";
  ids.erase(threadId());
  return ids;
}

// Waits for a child process; a child that has not ended after a long while
// is killed and reported, the last guard against a hang.
int childStatus(pid_t child) {
  for (int waited = 0; waited < 60000; waited += 10) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child)
      return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ADD_FAILURE() << "the child process did not end within a minute";
  return -1;
}

TEST(BulkThreads, EveryPartRunsOnceAndPartZeroOnTheCallingThread) {
  // 2: the least that uses another thread; 15 and 16: about one per core;
  // 100: far more parts than threads, each thread claiming several.
  for (const unsigned int parts : {2u, 3u, 15u, 16u, 100u}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<std::atomic<int>> runs(parts);
      std::atomic<pid_t> partZeroThread{0};
      runParts(parts, [&](unsigned int part) {
        ++runs[part];
        if (part == 0)
          partZeroThread = threadId();
      });
      for (unsigned int p = 0; p < parts; ++p)
        ASSERT_EQ(runs[p], 1) << "part " << p << " of " << parts;
      ASSERT_EQ(partZeroThread, threadId());
    }
  }
  // No part: nothing runs; one part: on the calling thread.
  int calls = 0;
  runParts(0, [&](unsigned int) { ++calls; });
  EXPECT_EQ(calls, 0);
  pid_t onlyPart = 0;
  runParts(1, [&](unsigned int) { onlyPart = threadId(); });
  EXPECT_EQ(onlyPart, threadId());
}

TEST(BulkThreads, ThreadsAreKeptBetweenJobs) {
  std::set<pid_t> seen;
  for (int job = 0; job < 30; ++job) {
    const pid_t id = idOfPartOne(job % 2 == 0 ? 2 : 8);
    ASSERT_NE(id, threadId());
    seen.insert(id);
  }
  // Threads that ended with their job would be gone by now.
  for (const pid_t id : seen)
    EXPECT_TRUE(threadAlive(id)) << "thread " << id << " ended after its job";
}

TEST(BulkThreads, AJobInsideAPartRunsInlineOnThatPartsThread) {
  constexpr unsigned int OUTER = 6;
  constexpr unsigned int INNER = 5;
  std::vector<pid_t> outerThread(OUTER);
  constexpr std::size_t CELLS = std::size_t{OUTER} * INNER;
  std::vector<pid_t> innerThread(CELLS);
  std::vector<std::atomic<int>> innerRuns(CELLS);
  Signal started;
  runParts(OUTER, [&](unsigned int outer) {
    // Part 0 waits for part 1, so that the pool is busy with this job.
    if (outer == 1)
      started.raise();
    else if (outer == 0)
      started.await();
    outerThread[outer] = threadId();
    runParts(INNER, [&](unsigned int inner) {
      innerThread[outer * INNER + inner] = threadId();
      ++innerRuns[outer * INNER + inner];
    });
  });
  for (unsigned int outer = 0; outer < OUTER; ++outer)
    for (unsigned int inner = 0; inner < INNER; ++inner) {
      EXPECT_EQ(innerRuns[outer * INNER + inner], 1);
      EXPECT_EQ(innerThread[outer * INNER + inner], outerThread[outer])
          << "inner part " << inner << " of outer part " << outer;
    }
  EXPECT_NE(outerThread[1], outerThread[0]);
}

TEST(BulkThreads, TheFirstFailingPartIsThrownOnceAllHaveRun) {
  struct Case {
    std::set<unsigned int> failing;
    unsigned int first;
  };
  // Part 0 (the calling thread's), parts on the bulk threads, all of them.
  const std::vector<Case> cases = {{{0}, 0}, {{5, 2}, 2}, {{7}, 7}, {{0, 1, 2, 3, 4, 5, 6, 7}, 0}};
  for (const Case& c : cases) {
    std::vector<std::atomic<int>> runs(8);
    try {
      runParts(8, [&](unsigned int part) {
        ++runs[part];
        if (c.failing.count(part) != 0)
          throw std::runtime_error("part " + std::to_string(part));
      });
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "part " + std::to_string(c.first));
    }
    for (unsigned int p = 0; p < 8; ++p)
      EXPECT_EQ(runs[p], 1) << "part " << p;
  }
  // The threads serve the next job as before.
  EXPECT_NE(idOfPartOne(4), threadId());
}

TEST(BulkThreads, JobsFromSeveralThreadsAtOnceAllComplete) {
  // Each thread's jobs fill its own array; whichever of them holds the kept
  // threads, the others' jobs run on threads of their own.
  constexpr int CALLERS = 4;
  constexpr std::size_t COUNT = 10000;
  std::vector<std::vector<unsigned int>> filled(CALLERS, std::vector<unsigned int>(COUNT));
  std::vector<int> wrong(CALLERS, 0);
  std::vector<std::thread> callers;
  for (int c = 0; c < CALLERS; ++c)
    callers.emplace_back([&, c] {
      for (unsigned int job = 1; job <= 50; ++job) {
        const unsigned int parts = 2 + job % 7;
        runParts(parts, [&](unsigned int part) {
          const auto [begin, end] = shareOf(part, parts, COUNT);
          for (std::size_t i = begin; i < end; ++i)
            filled[c][i] = job;
        });
        for (const unsigned int value : filled[c])
          wrong[c] += value != job;
      }
    });
  for (std::thread& caller : callers)
    caller.join();
  for (int c = 0; c < CALLERS; ++c)
    EXPECT_EQ(wrong[c], 0) << "caller " << c;
}

TEST(BulkThreads, AForkedChildStartsThreadsOfItsOwn) {
  // The parent's pool runs, every thread of it idle past its start-up (a
  // thread forked in the middle of that could leave a sanitizer's allocator
  // locked in the child).
  const std::set<pid_t> parentThreads = meetOnBulkThreads(8);
  ASSERT_EQ(parentThreads.size(), 7u);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Part 1 must start on a thread of the child while part 0 waits, and
    // the parent's threads do not exist here.
    const pid_t id = idOfPartOne(8);
    const pid_t again = idOfPartOne(3);
    ::_exit(id != threadId() && parentThreads.count(id) == 0 && threadAlive(id) &&
                    again != threadId()
                ? 0
                : 3);
  }
  const int status = childStatus(child);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(idOfPartOne(8), threadId()); // and the parent's pool still serves
}

TEST(BulkThreads, TheProcessEndsWithTheThreadsAsleep) {
  // exit() destroys the statics while the kept threads wait for a job; the
  // process must end cleanly, the threads joined, and a job in an exit
  // handler (run before the library's statics go) still completes.
  meetOnBulkThreads(12); // every kept thread idle before the fork
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    static bool served = false;
    std::atexit([] {
      if (!served || idOfPartOne(5) == threadId())
        ::_exit(3);
    });
    served = idOfPartOne(12) != threadId();
    std::exit(0);
  }
  const int status = childStatus(child);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
