#pragma once
// The isolated environment of the test git, put into this process for as long as it lives, so
// that code which runs git through the program's own runners (which inherit this process's
// environment) sees no developer configuration, a fixed identity and a fixed clock.

#include "tests/support/git_repo.h"
#include "tests/support/scoped_env.h"

namespace ulvo_test {

class IsolatedGitEnv {
 public:
  IsolatedGitEnv() {
    ProcessOptions options = git_options({});
    for (const auto& [name, value] : options.env) env_.set(name, value);
    for (const auto& name : options.unset_env) env_.unset(name);
  }

 private:
  ScopedEnv env_;
};

}  // namespace ulvo_test
