/*
 * Checks what a user gets to see when an app cannot start: a bilingual message on stderr, an
 * optional zenity dialog, an entry in the log if logging runs, and exit code 1. The panic cases
 * follow the order start_logging, install_panic_hook, mark_first_frame. Before the mark a panic
 * counts as a failed start; after it, it is logged as a panic. The death tests run in children,
 * and the parent then reads the files they left in the shared temporary folder.
 */
#include "libs/ulvo-platform/startup.h"

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-platform/logging.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ulvo_platform::startup {
namespace {

namespace fs = std::filesystem;
using apps::App;

// Every case ends its process, so each runs as a death test in a child of its own.
class StartupFailure : public ::testing::Test {
 protected:
  StartupFailure() {
    // The variables are set in the parent and inherited by each death test's child. The case that
    // wants a dialog has to unset ULVO_NO_DIALOG again.
    env_.set("XDG_DATA_HOME", data_.path().string()).set("ULVO_NO_DIALOG", "0").unset("ULVO_LOG");
  }
  fs::path log_file() const { return data_ / "UlvoOffice" / "ulvo-tree" / "ulvo.log"; }

  // Members are destroyed in reverse order, so env_ goes first and the folder is still there while
  // XDG_DATA_HOME points to it.
  ulvo_test::TempDir data_;
  ulvo_test::ScopedEnv env_;
};

TEST(StartupFailureMessage, NamesTheAppInBothLanguagesTheFailureAndTheLog) {
  EXPECT_EQ(startup_failure_message(App::UlvoTree, "no git", "none, logging did not start"),
            "UlvoTree 无法启动。\nUlvoTree could not start.\n\nno git\n\n日志 / Log: none, logging did not start");
}

TEST(StartupFailureMessage, TheDialogShowsPlainTextNeverMarkup) {
  ulvo_base::Command command = failure_dialog_command(App::UlvoMail, "<b>x</b> & y");
  EXPECT_EQ(command.program, "zenity");
  // The text is one argument of its own, so its brackets and the ampersand need no quoting, and
  // --no-markup makes zenity show them literally.
  EXPECT_EQ(command.args, (std::vector<std::string>{"--error", "--no-markup", "--title=UlvoMail", "--text=<b>x</b> & y"}));
}

TEST_F(StartupFailure, BeforeLoggingTheMessageGoesToStderrAndTheProcessExitsWithOne) {
  // The pattern is matched against the child's stderr. The $ makes sure that nothing follows the
  // log line.
  EXPECT_EXIT(report_startup_failure(App::UlvoTree, "the door is stuck"), ::testing::ExitedWithCode(1),
              "UlvoTree could not start\\.\n\nthe door is stuck\n\n.* / Log: none, logging did not start\n$");
}

TEST_F(StartupFailure, AfterLoggingTheFailureIsLoggedAndTheMessageNamesTheLog) {
  EXPECT_EXIT(
      {
        if (!logging::start_logging(App::UlvoTree)) std::_Exit(9);
        report_startup_failure(App::UlvoTree, "no window");
      },
      ::testing::ExitedWithCode(1), "Log: " + log_file().string() + "\n$");
  std::string content = ulvo_test::read_file(log_file());
  EXPECT_NE(content.find(" ERROR ulvo_platform::startup] UlvoTree cannot start: no window\n"), std::string::npos)
      << content;
}

TEST_F(StartupFailure, WithoutNoDialogZenityIsAskedForPlainTextAndItsAbsenceIsHarmless) {
  ulvo_test::TempDir bin;
  const fs::path seen = bin / "seen";
  ulvo_test::write_file(bin / "zenity", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + seen.string() + "'\n");
  fs::permissions(bin / "zenity", fs::perms::owner_all);
  env_.unset("ULVO_NO_DIALOG").set("PATH", bin.path().string());
  EXPECT_EXIT(report_startup_failure(App::UlvoTree, "<i>bad</i>"), ::testing::ExitedWithCode(1), "<i>bad</i>");
  // The file is read as soon as the child has ended, so the report has to wait for the dialog
  // before it exits.
  EXPECT_EQ(ulvo_test::read_file(seen),
            "--error\n--no-markup\n--title=UlvoTree\n--text=UlvoTree 无法启动。\nUlvoTree could not start.\n\n"
            "<i>bad</i>\n\n日志 / Log: none, logging did not start\n");

  ulvo_test::TempDir empty;
  // No zenity can be found in an empty folder. The message must still reach stderr and the exit
  // code stay 1.
  env_.set("PATH", empty.path().string());
  EXPECT_EXIT(report_startup_failure(App::UlvoTree, "still reported"), ::testing::ExitedWithCode(1), "still reported");
}

TEST_F(StartupFailure, APanicBeforeTheFirstFrameIsAStartupFailureAndNoPanicRecord) {
  // The hook ends the process with code 1 before the usual abort, so this is checked as an exit
  // and not as a death by signal.
  EXPECT_EXIT(
      {
        if (!logging::start_logging(App::UlvoTree)) std::_Exit(9);
        install_panic_hook(App::UlvoTree);
        ulvo_base::fatal("a menu bar needs menus");
      },
      ::testing::ExitedWithCode(1), "the app panicked before its first frame: panicked at .*:\na menu bar needs menus");
  std::string content = ulvo_test::read_file(log_file());
  EXPECT_NE(content.find("UlvoTree cannot start: the app panicked before its first frame: panicked at "), std::string::npos)
      << content;
  // In the log the panic text is indented by four spaces as a further line of the record, while on
  // stderr it stands unindented.
  EXPECT_NE(content.find(":\n    a menu bar needs menus\n"), std::string::npos) << content;
  EXPECT_EQ(content.find("panic: "), std::string::npos) << content;
}

TEST_F(StartupFailure, AnEscapedExceptionBeforeTheFirstFrameIsReportedTheSameWay) {
  EXPECT_EXIT(
      {
        if (!logging::start_logging(App::UlvoTree)) std::_Exit(9);
        install_panic_hook(App::UlvoTree);
        // An exception leaving a thread's function reaches std::terminate.
        std::thread([] { throw std::runtime_error("thrown too far"); }).join();
      },
      ::testing::ExitedWithCode(1), "the app panicked before its first frame: panicked at .*\nthrown too far");
}

TEST_F(StartupFailure, APanicAfterTheFirstFrameIsLoggedAndAbortsThroughTheDefaultHook) {
  // EXPECT_DEATH accepts any failing end, code 9 included, so it is the pattern on stderr that
  // proves the panic was reached.
  EXPECT_DEATH(
      {
        if (!logging::start_logging(App::UlvoTree)) std::_Exit(9);
        install_panic_hook(App::UlvoTree);
        mark_first_frame();
        ulvo_base::fatal("late");
      },
      "panicked at .*:\nlate");
  std::string content = ulvo_test::read_file(log_file());
  // The record now comes from ulvo_platform::logging and carries the panic prefix, where the
  // startup cases above have "cannot start" from ulvo_platform::startup.
  EXPECT_NE(content.find(" ERROR ulvo_platform::logging] panic: panicked at "), std::string::npos) << content;
  EXPECT_NE(content.find("\n    late\n"), std::string::npos) << content;
  EXPECT_EQ(content.find("cannot start"), std::string::npos) << content;
}

}  // namespace
}  // namespace ulvo_platform::startup
