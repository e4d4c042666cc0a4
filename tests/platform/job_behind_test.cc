// Env::runBehind: a job has run once its wait has returned, and the jobs given one after
// the other run in that order, on the host as in the default that runs each at once.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/env.h"
#include "support/pass_through_env.h"

namespace kobs {
namespace {

TEST(JobBehind, AJobHasRunWhenItsWaitReturnsAndJobsRunInTheirOrder) {
  testing::PassThroughEnv defaultEnv;  // Env's own runBehind
  for (Env* env : {&Env::host(), static_cast<Env*>(&defaultEnv)}) {
    std::mutex mutex;
    std::vector<int> ran;
    std::vector<std::unique_ptr<JobBehind>> jobs;
    for (int i = 0; i < 20; ++i) {
      jobs.push_back(env->runBehind([&, i] {
        std::lock_guard<std::mutex> hold(mutex);
        ran.push_back(i);
      }));
    }
    jobs.back()->wait();
    std::lock_guard<std::mutex> hold(mutex);
    ASSERT_EQ(ran.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(ran[static_cast<size_t>(i)], i);
  }
}

}  // namespace
}  // namespace kobs
