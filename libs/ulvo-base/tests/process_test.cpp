#include "libs/ulvo-base/process.h"

#include <signal.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <memory>
#include <optional>
#include <thread>

#include "libs/ulvo-base/files.h"

namespace ulvo_base {
namespace {

Command shell(std::string script) {
  Command command;
  command.program = "/bin/sh";
  command.args = {"-c", std::move(script)};
  return command;
}

TEST(Process, ReportsExitCodesAndSignalsInTheUsualWords) {
  struct Case {
    std::string script;
    std::string status;
  } cases[] = {
      {"exit 0", "exit status: 0"},
      {"exit 3", "exit status: 3"},
      {"kill -9 $$", "signal: 9 (SIGKILL)"},
      {"kill -TERM $$", "signal: 15 (SIGTERM)"},
  };
  for (const auto& c : cases) {
    auto output = run(shell(c.script));
    ASSERT_TRUE(output.ok()) << output.error().text();
    EXPECT_EQ(output->status.describe(), c.status) << c.script;
  }
}

TEST(Process, MegabytesOnAllThreeStreamsDoNotDeadlock) {
  std::string input(3 << 20, 'x');
  // cat copies the input to stdout while a second copy goes to stderr.
  auto output = run(shell("tee /dev/stderr"), input);
  ASSERT_TRUE(output.ok()) << output.error().text();
  EXPECT_TRUE(output->status.success());
  EXPECT_EQ(output->out.size(), input.size());
  EXPECT_EQ(output->err.size(), input.size());
}

// Past its first megabyte an output is kept in blocks and joined at the end: every byte comes
// back in order across the blocks' seams, on both streams, and a byte limit inside a block cuts
// exactly there.
TEST(Process, AnOutputOfManyBlocksComesBackWholeAndInOrder) {
  // A period prime to the block size, NUL bytes included, so that no seam falls on a repeat.
  std::string input((13u << 20) + 7, '\0');
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(i % 251);
  auto whole = run(shell("tee /dev/stderr"), input);
  ASSERT_TRUE(whole.ok()) << whole.error().text();
  EXPECT_TRUE(whole->out == input) << "out holds " << whole->out.size() << " of " << input.size() << " bytes";
  EXPECT_TRUE(whole->err == input) << "err holds " << whole->err.size() << " of " << input.size() << " bytes";

  const std::size_t limit = (9u << 20) + 3;
  auto cut = run(shell("cat"), input, std::chrono::seconds(30), limit);
  ASSERT_TRUE(cut.ok()) << cut.error().text();
  EXPECT_TRUE(cut->over_limit);
  EXPECT_TRUE(cut->out == input.substr(0, limit)) << "out holds " << cut->out.size() << " bytes";
}

TEST(Process, AChildThatStopsReadingItsInputCostsNoSigpipe) {
  // Without care the parent's write would raise SIGPIPE and end the test process.
  auto output = run(shell("exit 4"), std::string(4 << 20, 'x'));
  ASSERT_TRUE(output.ok()) << output.error().text();
  EXPECT_EQ(output->status.describe(), "exit status: 4");
  ASSERT_TRUE(output->input_error.has_value());
  EXPECT_EQ(output->input_error->kind(), ErrorKind::BrokenPipe);

  // The child ends while a process it started holds the input pipe and never reads it.
  output = run(shell("exec 3<&0; sleep 2 <&3 3<&- >/dev/null 2>&1 & exit 0"), std::string(4 << 20, 'x'));
  ASSERT_TRUE(output.ok()) << output.error().text();
  ASSERT_TRUE(output->input_error.has_value());
  EXPECT_EQ(output->input_error->kind(), ErrorKind::BrokenPipe);

  output = run(shell("cat >/dev/null"), std::string(1 << 20, 'x'));
  ASSERT_TRUE(output.ok()) << output.error().text();
  EXPECT_FALSE(output->input_error.has_value());
}

TEST(Process, PeekAndWaitEndedLeaveTheChildForWait) {
  Command command = shell("read line; exit 6");
  command.in = Stdio::Piped;
  auto child = spawn(command);
  ASSERT_TRUE(child.ok()) << child.error().text();
  auto early = child->peek();
  ASSERT_TRUE(early.ok());
  EXPECT_FALSE(early->has_value());
  child->close_stdin();
  ASSERT_TRUE(child->wait_ended().ok());
  auto peeked = child->peek();
  ASSERT_TRUE(peeked.ok() && peeked->has_value());
  EXPECT_EQ((*peeked)->describe(), "exit status: 6");
  auto status = child->wait();
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status->describe(), "exit status: 6");
}

TEST(Process, SetsAndRemovesEnvironmentAndWorkingFolder) {
  setenv("ULVO_PROCESS_TEST_GONE", "1", 1);
  Command command = shell("printf '%s|%s|' \"$A\" \"${ULVO_PROCESS_TEST_GONE-unset}\"; pwd");
  command.env_set = {{"A", "first"}, {"A", "second"}};
  command.env_remove = {"ULVO_PROCESS_TEST_GONE"};
  command.cwd = "/tmp";
  auto output = run(command);
  ASSERT_TRUE(output.ok());
  EXPECT_EQ(output->out, "second|unset|/tmp\n");
}

TEST(Process, AMissingProgramIsNotFound) {
  Command command;
  command.program = "/nonexistent/program";
  auto output = run(command);
  ASSERT_FALSE(output.ok());
  EXPECT_EQ(output.error().kind(), ErrorKind::NotFound);
}

// A bare name is looked up along PATH only, as the shell does: a file of that name in the
// current folder never runs.
TEST(Process, ABareNameIsSearchedAlongThePathOnly) {
  auto folder = TempFolder::create("process-test");
  ASSERT_TRUE(folder);
  const auto marker = folder->path() / "ran";
  {
    const auto script = folder->path() / "stray-tool";
    std::FILE* file = std::fopen(script.c_str(), "w");
    std::fputs(("#!/bin/sh\ntouch '" + marker.string() + "'\n").c_str(), file);
    std::fclose(file);
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(folder->path());
  Command command;
  command.program = "stray-tool";
  auto child = spawn(command);
  std::filesystem::current_path(before);
  ASSERT_FALSE(child);
  EXPECT_EQ(child.error().kind(), ErrorKind::NotFound);
  EXPECT_FALSE(std::filesystem::exists(marker));

  command.program = "sh";  // on PATH
  command.args = {"-c", "exit 4"};
  auto found = run(command);
  ASSERT_TRUE(found) << found.error().chain();
  EXPECT_EQ(found->status.code, 4);
}

TEST(Process, ATimeLimitKillsTheWholeSession) {
  Command command = shell("sleep 30 & exec sleep 30");
  command.new_session = true;
  auto output = run(command, std::nullopt, std::chrono::milliseconds(100));
  ASSERT_FALSE(output.ok());
  EXPECT_EQ(output.error().kind(), ErrorKind::TimedOut);
}

TEST(Process, AnOutputPastTheByteLimitIsNotReadFurtherAndEndsTheChild) {
  std::string yes;
  for (int i = 0; i < 2048; ++i) yes += "y\n";
  struct Case {
    std::string script;
    std::size_t limit;
    bool over;
    std::string out, err;  // what is kept of each
  } cases[] = {
      // Endless writers: read whole, either would fill memory until the time limit.
      {"yes", 4096, true, yes, ""},
      {"yes >&2", 4096, true, "", yes},
      {"printf abcd; printf efgh >&2", 4, false, "abcd", "efgh"},  // at the limit, not past it
      {"printf abcde", 4, true, "abcd", ""},
  };
  for (const auto& c : cases) {
    Command command = shell(c.script);
    command.new_session = true;
    auto output = run(command, std::nullopt, std::chrono::seconds(30), c.limit);
    ASSERT_TRUE(output.ok()) << c.script << ": " << output.error().text();
    EXPECT_EQ(output->over_limit, c.over) << c.script;
    EXPECT_EQ(output->out, c.out) << c.script;
    EXPECT_EQ(output->err, c.err) << c.script;
  }
  // The endless writer was ended, not waited for.
  Command endless = shell("yes");
  auto output = run(endless, std::nullopt, std::chrono::seconds(30), 4096);
  ASSERT_TRUE(output.ok()) << output.error().text();
  EXPECT_EQ(output->status.describe(), "signal: 9 (SIGKILL)");
}

TEST(Process, StandardErrorAppendsToAnExistingFileAndNeverCreatesOne) {
  auto folder = TempFolder::create("process-test");
  ASSERT_TRUE(folder);
  const auto log = folder->path() / "app.log";
  {
    std::FILE* file = std::fopen(log.c_str(), "w");
    std::fputs("before\n", file);
    std::fclose(file);
  }
  Command command = shell("echo out; echo err >&2");
  command.out = Stdio::Null;
  command.err_append = log.string();
  auto child = spawn(command);
  ASSERT_TRUE(child) << child.error().chain();
  auto status = child->wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(*read_file(log, 64), "before\nerr\n");

  command.err_append = (folder->path() / "missing.log").string();
  auto refused = spawn(command);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), ErrorKind::NotFound);
  EXPECT_FALSE(std::filesystem::exists(folder->path() / "missing.log"));
}

// Whether a process of the group still runs (a zombie has ended), looked at for a while: the
// ones killed last may still be on their way out.
bool group_runs(pid_t group) {
  for (int i = 0; i < 200; ++i) {
    bool found = false;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", failed)) {
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // "pid (command) state parent group ...": the command may hold spaces and parentheses.
      std::istringstream fields(line.substr(line.rfind(')') + 1));
      char state = 0;
      pid_t parent = 0, member_of = 0;
      found = found || (fields >> state >> parent >> member_of && member_of == group && state != 'Z');
    }
    if (!found) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The child and what it started in the background, both of which would never end by themselves:
// the stop ends the whole group, through SIGKILL after the grace when SIGTERM is ignored (an
// ignored signal stays ignored in the programs the shell starts).
TEST(Process, AStopEndsTheRunsWholeGroupAndRefusesTheRunsAfterIt) {
  struct Case {
    std::string script;
    bool ignores_term;
  } cases[] = {
      {"sleep 600 & sleep 600", false},
      {"trap '' TERM; sleep 600 & sleep 600", true},
  };
  for (const auto& c : cases) {
    auto folder = TempFolder::create("process-test");
    ASSERT_TRUE(folder) << folder.error().chain();
    const auto later = folder->path() / "later";
    auto stop = std::make_shared<RunStop>();
    auto ran = std::async(std::launch::async, [&] {
      StopScope scope(stop);
      auto first = run(shell(c.script));
      auto second = run(shell("touch '" + later.string() + "'"));
      return std::pair{std::move(first), std::move(second)};
    });
    pid_t group = -1;
    for (int i = 0; i < 500 && group < 0; ++i) {
      group = stop->running();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(group, 0) << c.script;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the shell starts its sleeps
    const auto asked = std::chrono::steady_clock::now();
    stop->stop();
    auto [first, second] = ran.get();
    const auto took = std::chrono::steady_clock::now() - asked;
    ASSERT_FALSE(first.ok()) << c.script;
    EXPECT_EQ(first.error().kind(), ErrorKind::Interrupted) << c.script;
    EXPECT_EQ(first.error().text(), "/bin/sh was stopped");
    if (c.ignores_term) {
      EXPECT_GE(took, kStopGrace) << c.script;
    } else {
      EXPECT_LT(took, kStopGrace) << c.script;
    }
    EXPECT_FALSE(group_runs(group)) << c.script;
    EXPECT_EQ(stop->running(), -1);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().kind(), ErrorKind::Interrupted);
    EXPECT_FALSE(std::filesystem::exists(later)) << "a run after the stop started";
  }
}

// A quit stops the work nobody else would stop, and a closing repository only its own.
TEST(Process, EveryRunOrTheRunsOfOnePlaceAreStopped) {
  RunStop here("here"), there("there"), anywhere;
  stop_runs_at("here");
  EXPECT_TRUE(here.stopped());
  EXPECT_FALSE(there.stopped());
  EXPECT_FALSE(anywhere.stopped());
  stop_every_run();
  EXPECT_TRUE(there.stopped());
  EXPECT_TRUE(anywhere.stopped());
}

// A group asked to stop that is still there at the end of the program is killed then.
TEST(Process, TheEndOfTheProgramKillsTheGroupsStillStopping) {
  Command deaf = shell("trap '' TERM; sleep 600 & wait");
  deaf.new_session = true;
  auto child = spawn(deaf);
  ASSERT_TRUE(child) << child.error().chain();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the trap is set
  ASSERT_TRUE(child->signal_group(SIGTERM));
  enter_stopping_group(child->pid());
  end_stopping_groups(std::chrono::milliseconds(50));
  leave_stopping_group(child->pid());
  // The kill is sent before end_stopping_groups returns: a few seconds are far more than its
  // delivery takes, and the group it missed would otherwise hold the test for ten minutes.
  std::optional<ExitStatus> ended;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!ended && std::chrono::steady_clock::now() < limit) {
    auto polled = child->try_wait();
    ASSERT_TRUE(polled) << polled.error().chain();
    ended = *polled;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!ended) {
    (void)child->signal_group(SIGKILL);
    (void)child->wait();
    FAIL() << "the group of " << child->pid() << " (sh and its sleep 600, deaf to SIGTERM) still ran 5 s after "
           << "end_stopping_groups";
  }
  EXPECT_EQ(ended->signal, SIGKILL);
}

TEST(Process, RunsOutsideTheScopeOfAStopAreNotUnderIt) {
  auto stop = std::make_shared<RunStop>();
  stop->stop();
  {
    StopScope scope(stop);
    EXPECT_FALSE(run(shell("exit 0")).ok());
    {
      StopScope none(nullptr);
      EXPECT_TRUE(run(shell("exit 0")).ok());
    }
    EXPECT_FALSE(run(shell("exit 0")).ok());
  }
  auto output = run(shell("exit 0"));
  ASSERT_TRUE(output.ok()) << output.error().chain();
  EXPECT_TRUE(output->status.success());
}

}  // namespace
}  // namespace ulvo_base
