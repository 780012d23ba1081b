#pragma once
// The base of a suite whose tests all read one repository: made once for the whole suite by the
// suite's `fill`, in an environment without the developer's git configuration that stays for the
// suite's tests, and removed after the last of them.
//
//   class LookRepo : public ulvo_test::SuiteRepo<LookRepo> {
//    public:
//     static void fill(TestRepo& r) { r.commit_file("a.txt", "one\n", "first"); }
//   };
//   TEST_F(LookRepo, Reads) { read(repo_->dir()); }

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/git_env.h"
#include "tests/support/git_repo.h"

namespace ulvo_test {

template <class Suite>
class SuiteRepo : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    env_ = std::make_unique<IsolatedGitEnv>();
    repo_ = std::make_unique<TestRepo>();
    Suite::fill(*repo_);
  }
  static void TearDownTestSuite() {
    repo_.reset();
    env_.reset();
  }

 protected:
  static inline std::unique_ptr<IsolatedGitEnv> env_;
  static inline std::unique_ptr<TestRepo> repo_;
};

}  // namespace ulvo_test
