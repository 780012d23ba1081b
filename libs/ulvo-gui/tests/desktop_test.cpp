/*
 * Checks the clipboard, the path prompts and the opening of URLs and folders, partly against Qt
 * itself and partly against a fake desktop installed in the test's app. Prompts are awaited in
 * small coroutine lambdas that write the answer to a local of the test, which runs the app until
 * idle before reading it. An answer is an error, a value holding nullopt when the prompt was
 * cancelled, or a value holding what was chosen, so the tests check ok() before they read value().
 */
#include "libs/ulvo-gui/desktop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>

#include <cstdlib>
#include <filesystem>

#include "libs/ulvo-gui/testing/fake_desktop.h"
#include "libs/ulvo-gui/testing/test_app.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "tests/support/temp_dir.h"

namespace ulvo_gui {
namespace {

using testing::FakeDesktop;

TEST(DesktopTest, PlainTextClipboardRoundTripThroughQt) {
  testing::WindowHarness harness;  // a Qt application on the offscreen platform
  App& app = harness.app();
  // The literal holds a two-byte and a three-byte UTF-8 sequence, so a conversion that took bytes
  // for characters would not give the same string back.
  write_clipboard_text(app, "h\xC3\xA9llo \xE4\xBD\xA0");
  EXPECT_TRUE(clipboard_has_text(app));
  EXPECT_EQ(read_clipboard_text(app), "h\xC3\xA9llo \xE4\xBD\xA0");
}

TEST(DesktopTest, QtPromptsWithoutAQApplicationFail) {
  testing::WindowHarness harness;  // a QGuiApplication: file dialogs need widgets
  std::optional<NewPathAnswer> answer;
  // Both pointers are passed as parameters because a coroutine copies those into its frame, while
  // captures would stay in the closure, a temporary that is gone at the end of this statement.
  auto task = [](App* app, std::optional<NewPathAnswer>* out) -> Task<> {
    *out = co_await prompt_for_new_path(*app, "/tmp", "report.txt");
  }(&harness.app(), &answer);
  harness.run_until_idle();
  ASSERT_TRUE(answer.has_value());
  ASSERT_FALSE(answer->ok());
  EXPECT_EQ(answer->error().kind(), ulvo_base::ErrorKind::Unsupported);
}

// The open prompt on Qt's own file dialog, answered as a user would.
QFileDialog* open_file_dialog() {
  // Hidden widgets are listed here too, so the visibility check keeps a dialog that was already
  // rejected from being taken for the open one.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

// A suite of its own, so that under ctest its process makes a QApplication before any other test
// makes the harness's QGuiApplication.
TEST(DesktopQtDialogTest, SavePromptReportsCancelAndThePathChosen) {
  if (!QCoreApplication::instance()) {
    // Qt picks its platform plugin while the application object is constructed, so the variable
    // has to be set first.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to argc and argv, so they are static and live as long as the
    // application, which is not deleted.
    static int argc = 1;
    static char name[] = "ulvo_gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
  }
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    GTEST_SKIP() << "another test of this process made a QGuiApplication";
  ulvo_test::TempDir folder;
  testing::TestApp t;
  std::vector<NewPathAnswer> answers;
  auto ask = [](App* app, std::string start, std::vector<NewPathAnswer>* out) -> Task<> {
    out->push_back(co_await prompt_for_new_path(*app, start, "diagnostics.txt"));
  };
  auto cancelled = ask(&t.app(), folder.path().string(), &answers);
  // Nothing has run the app since the prompt was asked for, so this expects the dialog to be shown
  // before the coroutine first suspends.
  QFileDialog* dialog = open_file_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(dialog->directory().absolutePath().toStdString(), folder.path().string());
  dialog->reject();
  t.run_until_idle();

  auto chosen = ask(&t.app(), folder.path().string(), &answers);
  dialog = open_file_dialog();
  ASSERT_NE(dialog, nullptr);
  // accept() is protected in QFileDialog but public in QDialog; the call is virtual, so the file
  // dialog's own version still runs.
  static_cast<QDialog*>(dialog)->accept();  // the suggested name, in the start folder
  t.run_until_idle();
  ASSERT_EQ(answers.size(), 2u);
  ASSERT_TRUE(answers[0].ok());
  EXPECT_EQ(answers[0].value(), std::nullopt);
  ASSERT_TRUE(answers[1].ok());
  EXPECT_EQ(answers[1].value(), (folder / "diagnostics.txt").string());
  QApplication::processEvents();  // the closed dialogs go
}

TEST(DesktopTest, PromptsOfTheFakeDesktopAnswerCancelledFailedAndAPath) {
  testing::TestApp t;
  auto fake = testing::install_fake_desktop(t.app());
  std::vector<NewPathAnswer> answers;
  auto ask = [](App* app, std::vector<NewPathAnswer>* out) -> Task<> {
    out->push_back(co_await prompt_for_new_path(*app, "/home/u/Documents", "diagnostics.txt"));
  };
  auto first = ask(&t.app(), &answers);
  auto second = ask(&t.app(), &answers);
  auto third = ask(&t.app(), &answers);
  t.run_until_idle();
  EXPECT_TRUE(answers.empty());
  ASSERT_EQ(fake->prompts().size(), 3u);
  EXPECT_EQ(fake->prompts()[0].kind, FakeDesktop::Prompt::Kind::NewPath);
  EXPECT_EQ(fake->prompts()[0].start_folder, "/home/u/Documents");
  EXPECT_EQ(fake->prompts()[0].suggested_name, "diagnostics.txt");

  // Answers go to the prompts in the order they were opened: the first is cancelled, the second
  // fails and the third gets a path.
  fake->answer_new_path(NewPathAnswer(std::optional<std::string>()));
  fake->answer_new_path(NewPathAnswer(ulvo_base::Error(ulvo_base::ErrorKind::Other, "portal gone")));
  fake->answer_new_path(NewPathAnswer(std::optional<std::string>("/home/u/Documents/diagnostics.txt")));
  t.run_until_idle();
  ASSERT_EQ(answers.size(), 3u);
  ASSERT_TRUE(answers[0].ok());
  EXPECT_EQ(answers[0].value(), std::nullopt);
  ASSERT_FALSE(answers[1].ok());
  EXPECT_EQ(answers[1].error().text(), "portal gone");
  ASSERT_TRUE(answers[2].ok());
  EXPECT_EQ(answers[2].value(), "/home/u/Documents/diagnostics.txt");
  EXPECT_EQ(fake->open_prompts(), 0u);

  std::optional<PathsAnswer> folders;
  auto pick = [](App* app, std::optional<PathsAnswer>* out) -> Task<> {
    PathPromptOptions options;
    options.files = false;
    options.directories = true;
    options.multiple = true;
    *out = co_await prompt_for_paths(*app, options);
  }(&t.app(), &folders);
  t.run_until_idle();
  // The three answered prompts are still in the list, so the new one is at index 3, whereas
  // open_prompts() had already dropped to 0.
  ASSERT_EQ(fake->prompts().size(), 4u);
  EXPECT_TRUE(fake->prompts()[3].paths.directories);
  EXPECT_TRUE(fake->prompts()[3].paths.multiple);
  fake->answer_paths(PathsAnswer(std::optional<std::vector<std::string>>({"/src/a", "/src/b"})));
  t.run_until_idle();
  ASSERT_TRUE(folders && folders->ok());
  EXPECT_EQ(folders->value(), (std::optional<std::vector<std::string>>({"/src/a", "/src/b"})));
}

TEST(DesktopTest, UrlsAndFoldersOpenedAndTheDesktopsOpenRequests) {
  testing::TestApp t;
  auto fake = testing::install_fake_desktop(t.app());
  open_url(t.app(), "https://example.org/issues");
  open_folder(t.app(), "/home/u/src/repo");
  EXPECT_EQ(fake->opened_urls(), std::vector<std::string>{"https://example.org/issues"});
  EXPECT_EQ(fake->opened_folders(), std::vector<std::string>{"/home/u/src/repo"});

  write_clipboard_text(t.app(), "copied");
  EXPECT_EQ(read_clipboard_text(t.app()), "copied");

  // A request before the handler exists waits for it.
  std::vector<std::vector<std::string>> requests;
  deliver_open_urls(t.app(), {"/home/u/a"});
  on_open_urls(t.app(), [&](std::vector<std::string> urls, App&) { requests.push_back(std::move(urls)); });
  deliver_open_urls(t.app(), {"/home/u/b", "/home/u/c"});
  // Each delivery stays one call with its own list: {a} once the handler is registered, then {b,
  // c} together, both without running the app until idle.
  EXPECT_EQ(requests, (std::vector<std::vector<std::string>>{{"/home/u/a"}, {"/home/u/b", "/home/u/c"}}));
}

}  // namespace
}  // namespace ulvo_gui
