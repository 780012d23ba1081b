/*
 * Tests long git runs with shell scripts in the place of git, and with real git for a merge and a
 * clone. Table cases first feed text chunks to a ProgressSplitter and compare the lines it keeps
 * with those it sends on. The fixture then spawns a script and passes the RunningGit to a
 * collector, which blocks until the run ends, while the shared RunHandle lets another thread stop
 * it. Collecting consumes the RunningGit, so a test that needs the handle or pid later copies it
 * out before the move.
 */
#include "apps/ulvo-tree/src/git/running.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "apps/ulvo-tree/src/tests/stopped_operations.h"
#include "tests/support/git_repo.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace ulvo_tree::running {
namespace {

using namespace std::chrono_literals;
using ulvo_base::ErrorKind;
using ulvo_test::TempDir;
using ulvo_test::write_fake_git;

struct Split {
  std::vector<std::string> kept;
  std::vector<std::string> sent;
};

// Works on one thread: the channel is unbounded, so the feeding can finish before anything is
// received. The finish call hands over a last line without an end, and closing the sender lets the
// receiving loop stop after the queued lines instead of waiting for more.
Split split(const std::vector<std::string_view>& chunks) {
  auto [sender, receiver] = ulvo_base::unbounded_channel<std::string>();
  ProgressSplitter splitter(&sender);
  for (auto chunk : chunks) splitter.feed(chunk);
  splitter.finish();
  sender.close();
  Split result{splitter.kept().lines, {}};
  while (auto line = receiver.recv()) result.sent.push_back(*line);
  return result;
}

// A CR marks the next line as a redraw, which replaces the last kept line but is still sent. In
// 50%, CR, 100%, CR, LF, next, the 100% replaces 50%; the second CR marks again, but the LF
// straight after it clears the mark, so next is added and the kept lines are 100% and next.
TEST(ProgressSplitting, RedrawnLinesReplaceTheirPredecessor) {
  struct Case {
    const char* label;
    std::vector<std::string_view> chunks;
    std::vector<std::string> kept;
    std::vector<std::string> sent;
  } cases[] = {
      {"counter redrawn with CR",
       {"Receiving objects:  10%\rReceiving objects:  55%\rReceiving objects: 100%, done.\n"},
       {"Receiving objects: 100%, done."},
       {"Receiving objects:  10%", "Receiving objects:  55%", "Receiving objects: 100%, done."}},
      {"CR then LF clears the redraw", {"50%\r100%\r\nnext\n"}, {"100%", "next"}, {"50%", "100%", "next"}},
      {"CRLF lines", {"one\r\ntwo\r\n"}, {"one", "two"}, {"one", "two"}},
      {"final line without an end", {"a\nlast"}, {"a", "last"}, {"a", "last"}},
      {"spaces ended by LF cancel the redraw", {"a\r   \nb\n"}, {"a", "b"}, {"a", "b"}},
      {"spaces ended by CR keep it", {"a\r   \rb\n"}, {"b"}, {"a", "b"}},
      {"lines cut across chunks", {"Recei", "ving 5", "0%\r", "\r", "done\n"}, {"done"}, {"Receiving 50%", "done"}},
      {"UTF-8 cut across chunks", {"caf\xC3", "\xA9\n"}, {"caf\xC3\xA9"}, {"caf\xC3\xA9"}},
      {"trimmed both ends", {"  remote: hi  \n"}, {"remote: hi"}, {"remote: hi"}},
      {"nothing", {""}, {}, {}},
  };
  for (const auto& c : cases) {
    Split got = split(c.chunks);
    EXPECT_EQ(got.kept, c.kept) << c.label;
    EXPECT_EQ(got.sent, c.sent) << c.label;
  }
}

// A fake git in a temporary folder, run as a long run there.
class LongRun : public ::testing::Test {
 protected:
  // The scripts ignore args; their first word names the run in errors and log lines. The temporary
  // folder is the working directory, so files a script writes by relative name can be read through
  // dir_.
  RunningGit start(const std::string& script, const std::vector<std::string>& args) {
    write_fake_git(dir_ / "git", script);
    auto running = spawn_git(program_, dir_.path(), args);
    EXPECT_TRUE(running.ok()) << running.error().text();
    return std::move(*running);
  }

  struct Stopped {
    std::optional<ulvo_base::Result<std::string>> result;
    std::shared_ptr<RunHandle> handle;
    pid_t grandchild = 0;
  };
  // Starts `script` as a fetch that says "started" once it wrote grandchild.pid, stops it and
  // waits for the collection.
  Stopped start_and_stop(const std::string& script) {
    Stopped stopped;
    RunningGit running = start(script, {"fetch"});
    stopped.handle = running.handle;
    auto [sender, receiver] = ulvo_base::unbounded_channel<std::string>();
    std::thread worker([&, running = std::move(running), sender = sender]() mutable {
      stopped.result.emplace(collect_git_run(std::move(running), sender));
    });
    // Also orders the read below: the script writes the pid file before it says started.
    EXPECT_EQ(receiver.recv_for(30s), "started");
    stopped.grandchild = std::stoi(ulvo_test::read_file(dir_ / "grandchild.pid"));
    EXPECT_TRUE(stop_git(*stopped.handle).ok());
    // The worker writes stopped.result through a reference, so it must have ended before the value
    // is read or returned.
    worker.join();
    return stopped;
  }

  TempDir dir_;
  git::GitProgram program_{dir_ / "git"};
};

bool process_gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  // The state follows the command name in parentheses; a zombie has ended.
  std::size_t close = line.rfind(')');
  // In 42 (sleep) S 1, the state S is two places after the parenthesis. The last one is searched
  // for because the name itself may hold parentheses. A line without one counts as gone, as when
  // the process goes away during the read.
  return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

// Polls because the grandchild is not a child of this process and cannot be waited for. Its end
// may also show a little after the run is collected, hence the limit.
bool gone_within(pid_t pid, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!process_gone(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Standard output becomes the answer and standard error the progress. The progress line can be
// taken without waiting, as the collector has returned by then, and the log names just the first
// argument, not --progress.
TEST_F(LongRun, SuccessAnswersTheTrimmedOutputAndLogsStartAndEnd) {
  ulvo_test::LogCapture log;
  RunningGit running = start("echo 'Already up to date.'; echo 'From origin' >&2", {"pull", "--progress"});
  pid_t pid = running.handle->pid();
  auto [sender, receiver] = ulvo_base::unbounded_channel<std::string>();
  auto result = collect_git_run(std::move(running), sender);
  ASSERT_TRUE(result.ok()) << result.error().text();
  EXPECT_EQ(*result, "Already up to date.");
  EXPECT_EQ(receiver.try_recv(), "From origin");
  EXPECT_EQ(log.messages("ulvo_tree::running"),
            (std::vector<std::string>{"tree: git pull started, " + std::to_string(pid), "tree: git pull done"}));
}

TEST_F(LongRun, AFailedRunCarriesOutputAndProgressLines) {
  ulvo_test::LogCapture log;
  RunningGit running = start(
      "printf 'To origin\\n! [rejected] main -> main (fetch first)\\n' >&2; echo ' ' ; exit 1", {"push"});
  auto result = collect_git_run_quietly(std::move(running));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), ErrorKind::Other);
  EXPECT_EQ(result.error().text(), "git push (exit status: 1):\nTo origin\n! [rejected] main -> main (fetch first)");
  EXPECT_EQ(log.messages("ulvo_tree::running").back(), "tree: git push failed, exit status: 1");
}

// The script nests shells so that one sleep is not a direct child of git. It would run on for 1000
// seconds if the stop reached git alone.
TEST_F(LongRun, AStopEndsGitAndWhatItStartedAtOnce) {
  ulvo_test::LogCapture log;
  auto [result, handle, grandchild] =
      start_and_stop("sh -c 'sleep 1000 & echo $! > grandchild.pid; echo started >&2; exec sleep 1000'");
  EXPECT_TRUE(gone_within(grandchild, 1000ms));
  EXPECT_TRUE(process_gone(handle->pid()));
  ASSERT_TRUE(result.has_value());
  ASSERT_FALSE(result->ok());
  EXPECT_EQ(result->error().text(), "git fetch (signal: 15 (SIGTERM)):\nstarted");
  auto messages = log.messages("ulvo_tree::running");
  EXPECT_EQ(messages[1], "tree: git " + std::to_string(handle->pid()) + " asked to stop");
  EXPECT_EQ(messages[2], "tree: git fetch failed, signal: 15 (SIGTERM)");

  // Once collected, a kept handle only finds the run ended.
  ASSERT_TRUE(stop_git(*handle).ok());
  EXPECT_EQ(log.messages("ulvo_tree::running").back(),
            "tree: git " + std::to_string(handle->pid()) + " had ended, signal: 15 (SIGTERM)");
}

// The collector waits for a git that closed its streams but runs on; a stop must not queue
// behind that wait.
TEST_F(LongRun, AStopIsAnsweredWhileTheCollectorWaitsForGit) {
  // With both streams closed the collector has nothing left to read and goes on to wait for the
  // exit; exec keeps the sleep under git's own pid.
  RunningGit running = start("exec >&- 2>&-; exec sleep 1000", {"fetch"});
  std::shared_ptr<RunHandle> handle = running.handle;
  std::atomic<pid_t> collector_tid = 0;
  std::optional<ulvo_base::Result<std::string>> result;
  std::thread worker([&, running = std::move(running)]() mutable {
    collector_tid = static_cast<pid_t>(::syscall(SYS_gettid));
    result.emplace(collect_git_run_quietly(std::move(running)));
  });
  // Until the collector sleeps in its wait for git (or a generous bound passes).
  auto deadline = std::chrono::steady_clock::now() + 10s;
  // Reads the kernel function that the collector's thread sleeps in. Where the system does not
  // show do_wait, the loop runs out after 10 seconds and the test goes on without that certainty.
  while (std::chrono::steady_clock::now() < deadline) {
    if (collector_tid != 0) {
      std::ifstream wchan("/proc/self/task/" + std::to_string(collector_tid) + "/wchan");
      std::string where;
      wchan >> where;
      if (where == "do_wait") break;
    }
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(stop_git(*handle).ok());
  worker.join();
  ASSERT_TRUE(result.has_value() && !result->ok());
  EXPECT_EQ(result->error().text(), "git fetch (signal: 15 (SIGTERM)):\n");
}

// The ended script stays a zombie until collected, which process_gone counts as gone. The stop
// logs the exit status but must leave it for the collector, which still reports success.
TEST_F(LongRun, AStopAfterGitEndedOnlyLogs) {
  ulvo_test::LogCapture log;
  RunningGit running = start("exec >&- 2>&-; exit 0", {"fetch"});
  std::shared_ptr<RunHandle> handle = running.handle;
  // The child has ended but is not reaped yet: the stop must see that rather than signal.
  ASSERT_TRUE(handle->pid() > 0);
  while (!process_gone(handle->pid())) std::this_thread::sleep_for(2ms);
  ASSERT_TRUE(stop_git(*handle).ok());
  EXPECT_EQ(log.messages("ulvo_tree::running").back(),
            "tree: git " + std::to_string(handle->pid()) + " had ended, exit status: 0");
  auto result = collect_git_run_quietly(std::move(running));
  ASSERT_TRUE(result.ok()) << result.error().text();
  EXPECT_EQ(*result, "");
}

// A program git leaves behind holding its output does not keep the run going once git has ended.
TEST_F(LongRun, TheRunEndsWhenGitEndsThoughItLeftAProgramBehind) {
  // The sleep inherits both output streams, so they stay open after git has ended. The collector
  // must go by git's exit, not by the end of the streams, and still return what was written.
  RunningGit running = start("sleep 1000 & echo $! > background.pid; echo 'Fetched' >&2; echo out", {"fetch"});
  auto result = collect_git_run_quietly(std::move(running));
  const pid_t background = std::stoi(ulvo_test::read_file(dir_ / "background.pid"));
  EXPECT_FALSE(process_gone(background)) << "the run waited for the program git left behind";
  ::kill(background, SIGKILL);
  // Checked after the kill, since a failed ASSERT leaves the test at once and the sleep would live
  // on.
  ASSERT_TRUE(result.ok()) << result.error().text();
  EXPECT_EQ(*result, "out");
}

// A git that ignores SIGTERM, and what it started, end by SIGKILL after the grace.
TEST_F(LongRun, AStopEndsAGitThatIgnoresTheSignal) {
  // An ignored signal stays ignored in child processes, so the trap covers the inner shell and
  // both sleeps too: SIGTERM ends none of them.
  ulvo_test::LogCapture log;
  auto [result, handle, grandchild] =
      start_and_stop("trap '' TERM; sh -c 'sleep 1000 & echo $! > grandchild.pid; echo started >&2; exec sleep 1000'");
  EXPECT_TRUE(gone_within(grandchild, 1000ms));
  ASSERT_TRUE(result.has_value() && !result->ok());
  EXPECT_EQ(result->error().text(), "git fetch (signal: 9 (SIGKILL)):\nstarted");
  EXPECT_EQ(log.messages("ulvo_tree::running")[2], "tree: git " + std::to_string(handle->pid()) + " did not stop; killed");
}

// The status text names a core when the signal wrote one.
TEST_F(LongRun, ASignalThatWroteACoreSaysSo) {
  EXPECT_EQ((ulvo_base::ExitStatus{false, 0, 11, true}).describe(), "signal: 11 (SIGSEGV) (core dumped)");
  RunningGit running = start("ulimit -c unlimited 2>/dev/null; kill -QUIT $$", {"fetch"});
  auto result = collect_git_run_quietly(std::move(running));
  ASSERT_FALSE(result.ok());
  // Whether and where a core is written depends on system settings; without a file named core in
  // the working folder the text is not checked.
  if (!std::filesystem::exists(dir_ / "core")) GTEST_SKIP() << "this system wrote no core: " << result.error().text();
  EXPECT_EQ(result.error().text(), "git fetch (signal: 3 (SIGQUIT) (core dumped)):\n");
}

TEST_F(LongRun, AStartFailureIsTheSystemError) {
  auto running = spawn_git(git::GitProgram{dir_ / "none"}, dir_.path(), {"fetch"});
  ASSERT_FALSE(running.ok());
  EXPECT_EQ(running.error().kind(), ErrorKind::NotFound);
}

TEST_F(LongRun, MissingPipesAreReported) {
  RunningGit running = start("exit 0", {"fetch"});
  running.progress = PipeEnd();
  auto result = collect_git_run_quietly(std::move(running));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text(), "no progress");
}

TEST(RemoteRun, AFailedMergeReportsItsConflictsAndClosesTheProgressChannel) {
  ulvo_test::TestRepo repo;
  tree::commit_conflicting_changes(repo, {.file = "a.txt", .branch = "side"});
  // The spawn call takes no environment, so the settings go into this process for git to inherit.
  // They are removed after the join, when the worker can no longer start a git.
  for (const auto& [name, value] : ulvo_test::git_options(repo.dir()).env) setenv(name.c_str(), value.c_str(), 1);

  git::GitProgram program{ulvo_test::test_git()};
  std::vector<std::string> args{"merge", "--no-edit", "side"};
  auto running = spawn_git(program, repo.dir(), args);
  ASSERT_TRUE(running.ok()) << running.error().text();
  auto [result_sender, result_receiver] = ulvo_base::oneshot_channel<RemoteOutcome>();
  auto [progress_sender, progress_receiver] = ulvo_base::unbounded_channel<std::string>();
  std::thread worker(remote_run_thread, std::move(*running), program, repo.dir(), args, std::move(result_sender),
                     std::move(progress_sender));
  // The progress sender was moved into the worker, so the drain below ends when the worker lets go
  // of it; a channel left open would hang the test there.
  auto outcome = result_receiver.recv();
  while (progress_receiver.recv()) {
  }
  worker.join();
  for (const auto& [name, value] : ulvo_test::git_options(repo.dir()).env) unsetenv(name.c_str());
  // The outcome is checked after the join and the clearing of the environment, because a failed
  // ASSERT would skip both.
  ASSERT_TRUE(outcome.has_value());
  ASSERT_TRUE(outcome->error.has_value());
  EXPECT_NE(outcome->error->text().find("\nCONFLICT (content): Merge conflict in a.txt"), std::string::npos)
      << outcome->error->text();
  EXPECT_TRUE(outcome->conflicts);
  EXPECT_TRUE(progress_receiver.disconnected());
}

TEST(CloneRun, SendsTheWholeResult) {
  ulvo_test::TestRepo origin;
  origin.commit_file("a.txt", "a\n", "first");
  TempDir target;
  git::GitProgram program{ulvo_test::test_git()};
  auto running = spawn_git(program, target.path(), {"clone", "--progress", origin.dir().string(), "copy"});
  ASSERT_TRUE(running.ok()) << running.error().text();
  auto [result_sender, result_receiver] = ulvo_base::oneshot_channel<ulvo_base::Result<std::string>>();
  auto [progress_sender, progress_receiver] = ulvo_base::unbounded_channel<std::string>();
  std::thread worker(clone_run_thread, std::move(*running), std::move(result_sender), std::move(progress_sender));
  std::vector<std::string> lines;
  while (auto line = progress_receiver.recv()) lines.push_back(*line);
  // Read after the progress has been drained: the result waits in its own channel until then.
  auto result = result_receiver.recv();
  worker.join();
  ASSERT_TRUE(result.has_value());
  ASSERT_TRUE(result->ok()) << result->error().text();
  // Guards the call to front, which is undefined on an empty vector.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Cloning into 'copy'...");
  EXPECT_TRUE(std::filesystem::exists(target / "copy/a.txt"));
}

}  // namespace
}  // namespace ulvo_tree::running
