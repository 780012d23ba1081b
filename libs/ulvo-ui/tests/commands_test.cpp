/*
 * Checks the file command table, its key bindings, the refusal texts and the way to quit. Tests of
 * plain functions use the fixture's app, which has the English catalogue; those that send keys or
 * dispatch commands open a window harness of their own, with its own app. That app starts without
 * the fixture's catalogue, bindings and quit action, so each such test installs what it needs
 * first.
 */
#include "libs/ulvo-ui/commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "components/src/i18n.h"
#include "libs/ulvo-gui/dispatch.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/testing/test_app.h"
#include "libs/ulvo-gui/testing/simulated_input.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-ui/i18n.h"
#include "tests/support/log_capture.h"

namespace ulvo_ui::commands {
namespace {

using ::testing::ElementsAre;

// An empty view for windows that must have no key context and no action handlers of their own.
struct Blank {
  ulvo_gui::AnyElement render(ulvo_gui::Window&, ulvo_gui::Context<Blank>&) { return ulvo_gui::into_any(ulvo_gui::div()); }
};

class CommandsTest : public ::testing::Test {
 protected:
  // The refusal reasons are translated texts, so a catalogue has to be in place before a test asks
  // for one.
  CommandsTest() { i18n::install_catalogs("en-US", app.app()); }
  ulvo_gui::testing::TestApp app;
};

TEST_F(CommandsTest, RefusesDocumentCommandsOnlyWithoutADocument) {
  struct Case {
    std::string_view id;
    bool has_document;
    std::optional<std::string> reason;
  };
  const std::string refused = "No open document";
  // Ids are matched exactly. `File.Save` differs by case and `file.save ` by a trailing space, so
  // neither is taken for a document command and neither is refused, just like the unknown
  // `file.close`.
  const Case cases[] = {
      {"file.new", false, std::nullopt},   {"file.open", false, std::nullopt},
      {"file.save", false, refused},       {"file.save_as", false, refused},
      {"file.rename", false, refused},     {"file.export", false, refused},
      {"file.print", false, refused},      {"file.save", true, std::nullopt},
      {"file.print", true, std::nullopt},  {"File.Save", false, std::nullopt},
      {"file.save ", false, std::nullopt}, {"file.close", false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(command_block_reason(c.id, c.has_document, app.app()), c.reason) << c.id << " " << c.has_document;
  }
}

TEST_F(CommandsTest, TheRefusalIsInTheActiveLocale) {
  // The locale belongs to an app, so a second one is set up in Chinese beside the fixture's
  // English one.
  ulvo_gui::testing::TestApp chinese;
  i18n::install_catalogs("zh-CN", chinese.app());
  EXPECT_EQ(command_block_reason("file.save", false, chinese.app()), "没有打开的文档");
}

TEST_F(CommandsTest, TheTableKeepsItsOrderKeysAndActions) {
  std::vector<std::string> rows;
  // Each row joins id, key and action name, so a swapped order, a changed key or a wrong action
  // each shows up as a differing string.
  for (const auto& command : file_commands()) {
    rows.push_back(fmt::format("{} {} {}", command.id, command.key, command.action()->name()));
  }
  EXPECT_THAT(rows, ElementsAre("file.new secondary-n office::New", "file.open secondary-o office::Open",
                                "file.save secondary-s office::Save", "file.save_as secondary-shift-s office::SaveAs",
                                "file.rename f2 office::Rename", "file.export secondary-e office::Export",
                                "file.print secondary-p office::Print"));
}

TEST_F(CommandsTest, BindsElevenKeysWithQuitAndSettingsInEveryContext) {
  bind_office_keys(app.app());
  const auto& bindings = app->keymap().bindings();
  ASSERT_EQ(bindings.size(), 11u);
  std::vector<std::string> global;
  for (const auto& binding : bindings) {
    // A binding without a context applies in every window. Two of the eleven are such; the other
    // nine carry a context.
    if (!binding.context()) global.push_back(std::string(binding.action()->name()));
  }
  EXPECT_THAT(global, ElementsAre("office::Quit", "office::OpenSettings"));
}

TEST_F(CommandsTest, QuitGoesThroughTheHookWhenOneIsInstalled) {
  on_quit_action(app.app());
  // With no hook installed the action asks the app itself to quit, which the test app counts.
  EXPECT_TRUE(ulvo_gui::dispatch_global_action(app.app(), office::Quit{}));
  EXPECT_EQ(app.quit_requests(), 1u);

  ulvo_gui::testing::TestApp hooked;
  on_quit_action(hooked.app());
  int calls = 0;
  // The hook holds a reference to `calls`, so the counter is declared ahead of the dispatch and
  // read after it.
  hooked->set_global(QuitHook{std::make_shared<std::function<void(ulvo_gui::App&)>>([&](ulvo_gui::App&) { ++calls; })});
  ulvo_gui::dispatch_global_action(hooked.app(), office::Quit{});
  EXPECT_EQ(calls, 1);
  // The hook replaces the app's own quit and does not run beside it: one call, zero requests.
  EXPECT_EQ(hooked.quit_requests(), 0u);
}

TEST_F(CommandsTest, SecondaryQQuitsFromAnyWindowWhileFileKeysNeedTheOfficeContext) {
  ulvo_gui::testing::WindowHarness harness;
  i18n::install_catalogs("en-US", harness.app());
  bind_office_keys(harness.app());
  on_quit_action(harness.app());
  // A window like the settings window: no `office` context anywhere in it.
  harness.open([](ulvo_gui::Window&, ulvo_gui::App& cx) { return ulvo_gui::AnyView(cx.new_entity<Blank>(Blank{})); });
  ulvo_gui::testing::SimulatedInput input(harness);
  input.keystrokes("secondary-s");
  // The save key is bound, yet its binding needs a context this window lacks, so the key press
  // goes unhandled.
  EXPECT_FALSE(input.last_key_handled());
  input.keystrokes("secondary-q");
  EXPECT_EQ(harness.test_app().quit_requests(), 1u);
}

TEST_F(CommandsTest, AnUnknownCommandIsLoggedAndNotDispatched) {
  ulvo_gui::testing::WindowHarness harness;
  i18n::install_catalogs("en-US", harness.app());
  auto& window = harness.open([](ulvo_gui::Window&, ulvo_gui::App& cx) { return ulvo_gui::AnyView(cx.new_entity<Blank>(Blank{})); });
  // Capture starts after the set-up, right before the two dispatches under test.
  ulvo_test::LogCapture log;
  dispatch_file_command("file.close", window, harness.app());
  dispatch_file_command("file.open", window, harness.app());
  EXPECT_THAT(log.messages(kLogTarget), ElementsAre("commands: file.close is not a command"));
  const auto& dispatched = ulvo_gui::dispatched_actions(window);
  // Of the two calls just one left an action behind: `file.close` ended in the log, `file.open` in
  // the window's record, even though the view handles neither.
  ASSERT_EQ(dispatched.size(), 1u);
  EXPECT_EQ(dispatched[0]->name(), "office::Open");
}

}  // namespace
}  // namespace ulvo_ui::commands
