#include "apps/ulvo-tree/src/git/log_runs.h"

#include <iterator>

namespace ulvo_tree::log_runs {
namespace {

// Settings that reach into the text of a log-family run. log.excludeDecoration and
// log.initialDecorationSet cannot be undone by a setting (they add to a list); the explicit
// --decorate-refs below take precedence over both.
const std::vector<std::string> kSettings{"-c", "log.showSignature=false",        "-c", "log.decorate=short",
                                         "-c", "i18n.logOutputEncoding=UTF-8"};

// The refs git decorates with when nothing is configured.
const std::vector<std::string> kDefaultDecorations{"--decorate-refs=refs/heads/", "--decorate-refs=refs/remotes/",
                                                   "--decorate-refs=refs/tags/", "--decorate-refs=refs/stash",
                                                   "--decorate-refs=HEAD"};

}  // namespace

std::vector<std::string> log_family_args(std::vector<std::string> command) {
  std::vector<std::string> args = kSettings;
  args.reserve(args.size() + kDefaultDecorations.size() + command.size());
  const bool decorates = !command.empty() && (command.front() == "log" || command.front() == "show");
  auto rest = command.begin();
  if (decorates) {
    args.push_back(std::move(*rest++));
    args.insert(args.end(), kDefaultDecorations.begin(), kDefaultDecorations.end());
  }
  args.insert(args.end(), std::make_move_iterator(rest), std::make_move_iterator(command.end()));
  return args;
}

ulvo_base::Result<std::string> run_log_family(const git::GitProgram& program, const std::filesystem::path& folder,
                                              std::vector<std::string> command) {
  return git::run_git(program, folder, log_family_args(std::move(command)));
}

}  // namespace ulvo_tree::log_runs
