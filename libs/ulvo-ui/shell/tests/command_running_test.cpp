/*
 * Runs file commands straight through `run_command` on a root in a test window and checks what
 * each run leaves behind: the recent list, the last command, the log and the toasts. The document
 * flag given to the window decides whether saving runs or is refused.
 */
#include "libs/ulvo-ui/shell/command_running.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "libs/ulvo-ui/shell/tests/root_window.h"
#include "tests/support/log_capture.h"

namespace ulvo_ui::shell::root {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A root offering every file command, with or without an open document.
struct CommandWindow : testing::RootTestWindow {
  explicit CommandWindow(bool has_document)
      : RootTestWindow(
            [has_document](ulvo_gui::Window& window, ulvo_gui::App& app) {
              std::vector<const commands::FileCommand*> rows;
              // The reference matters: the root keeps these pointers, and the address of a loop
              // copy would dangle.
              for (const auto& command : commands::file_commands()) rows.push_back(&command);
              return root_new(App::UlvoTree, {}, has_document, rows, {}, window, app);
            },
            {600, 400}) {}

  void run(std::string_view id) {
    root.update(w.app(), [&](Root& state, ulvo_gui::Context<Root>& cx) { run_command(state, id, cx); });
    // Lets pending work finish before a test reads the state or the toasts.
    w.harness.run_until_idle();
  }
};

TEST(CommandRunningTest, RecentCommandsKeepEachIdOnceNewestFirstAndFiveAtMost) {
  CommandWindow c(true);
  ulvo_test::LogCapture log;
  for (int i = 0; i < 3; ++i) c.run("file.open");
  EXPECT_THAT(c.state().recent, ElementsAre("file.open"));
  EXPECT_THAT(log.messages(kLogTarget), ElementsAre("command: file.open ran in UlvoTree", "command: file.open ran in UlvoTree",
                                                    "command: file.open ran in UlvoTree"));
  // Together with "file.open" these make six different ids, so the oldest, "file.open", drops out
  // of the five kept.
  for (auto id : {"file.new", "file.save", "file.save_as", "file.export", "file.print"}) c.run(id);
  EXPECT_THAT(c.state().recent, ElementsAre("file.print", "file.export", "file.save_as", "file.save", "file.new"));
  // An id already in the list moves from fourth place to the front, and the length stays five.
  c.run("file.save");
  EXPECT_THAT(c.state().recent, ElementsAre("file.save", "file.print", "file.export", "file.save_as", "file.new"));
  EXPECT_EQ(c.state().last_command, "file.save");
  EXPECT_THAT(c.toasts(), IsEmpty());
}

TEST(CommandRunningTest, WithoutADocumentSavingIsRefusedWithAWarningToast) {
  CommandWindow c(false);
  c.run("file.open");
  // The capture starts after "file.open" has run, so the refusal is the only line expected.
  ulvo_test::LogCapture log;
  c.run("file.save");
  EXPECT_THAT(log.messages(kLogTarget), ElementsAre("command: file.save blocked: No open document"));
  EXPECT_THAT(c.toasts(), ElementsAre("No open document (2)"));
  // A refusal is recorded here with a suffix but leaves `recent` as it was.
  EXPECT_EQ(c.state().last_command, "file.save blocked");
  EXPECT_THAT(c.state().recent, ElementsAre("file.open"));
}

}  // namespace
}  // namespace ulvo_ui::shell::root
