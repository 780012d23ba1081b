// The built program run as a user runs it, in folders of its own: on the offscreen platform the
// update check of an installation inside a ".app" folder against a release server on 127.0.0.1,
// the installer mode and the note it leaves, and the side panel widths kept in the app settings
// across runs; on a plain X server without a compositor, the window it shows. The one step a
// process cannot take, the user choosing restart on the banner, runs in the harness; the quit it
// causes starts this very executable in the installer mode, which answers as the program does
// (see main).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "apps/ulvo-tree/src/tests/stopped_operations.h"
#include "libs/ulvo-base/process.h"
#include "libs/ulvo-gui/testing/test_app.h"
#include "libs/ulvo-ui/tests/release_server.h"
#include "libs/ulvo-ui/tests/shell_fixture.h"
#include "libs/ulvo-ui/updates.h"
#include "tests/support/fork_child.h"
#include "tests/support/git_repo.h"
#include "tests/support/process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_display.h"

namespace {

namespace fs = std::filesystem;
namespace updates = ulvo_ui::updates;
using ::testing::HasSubstr;
using ::testing::Not;
using ulvo_ui::testing::Release;
using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

constexpr auto kStartLimit = std::chrono::seconds(60);
// A sanitized build on two busy cores takes minutes to read, merge and lay out a 40 MB conflict.
constexpr auto kLargeMergeLimit = std::chrono::seconds(300);
// The middle of the Summary field of the Changes tab in the 1100 × 720 window, from its top left.
constexpr std::pair<int, int> kSummaryField{91, 540};

// A user's machine of the test's own: home, data, config, state, cache and runtime folders, no
// session bus and no display but the offscreen one, no dialogs, no `ULVO_*` overrides. The environment is the test process's, so the programs it
// starts (and the installer they start) inherit it.
struct Machine : ulvo_ui::testing::ShellFixture {
  Machine() {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) env.set(name, (dir / name).string());
    for (const char* name : {"ULVO_UPDATE_MANIFEST", "ULVO_LOG", "ULVO_GIT", "DISPLAY", "WAYLAND_DISPLAY"}) env.unset(name);
    env.set("QT_QPA_PLATFORM", "offscreen");
    env.set("ULVO_NO_DIALOG", "1");
  }

  fs::path app_folder() const { return dir / "data" / "UlvoOffice" / "ulvo-tree"; }
  fs::path failure_note() const { return app_folder() / "updates" / "failed.txt"; }
  // The program's log so far; empty before it exists.
  std::string log() const {
    std::ifstream in(app_folder() / "ulvo.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// The built program inside "UlvoTree.app", as an installation that updates itself has it: a hard
// link beside the build's own file, so that the build's 400 MB are copied only where no link can
// be made. Removed with its folder.
class AppBundle {
 public:
  AppBundle() {
    fs::create_directories(ULVO_TREE_RUNS);
    std::string pattern = std::string(ULVO_TREE_RUNS) + "/run-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder in " ULVO_TREE_RUNS);
    root_ = pattern;
    fs::create_directories(folder());
    std::error_code linked;
    fs::create_hard_link(ULVO_TREE_PROGRAM, program(), linked);
    if (linked) fs::copy_file(ULVO_TREE_PROGRAM, program());
  }
  ~AppBundle() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  AppBundle(const AppBundle&) = delete;
  AppBundle& operator=(const AppBundle&) = delete;

  fs::path folder() const { return root_ / "UlvoTree.app"; }
  fs::path program() const { return folder() / "ulvo-tree"; }

 private:
  fs::path root_;
};

ulvo_base::Command program_command(const fs::path& program, std::vector<std::string> args,
                                   std::vector<std::pair<std::string, std::string>> env) {
  ulvo_base::Command command;
  command.program = program.string();
  command.args = std::move(args);
  command.env_set = std::move(env);
  return command;
}

// A run to its end (the smoke run, the installer mode), capped so that a hang fails the test.
ulvo_base::Output run_program(const fs::path& program, std::vector<std::string> args,
                              std::vector<std::pair<std::string, std::string>> env = {}) {
  auto output = ulvo_base::run(program_command(program, std::move(args), std::move(env)), std::nullopt, kStartLimit);
  if (!output) throw std::runtime_error("the program did not run: " + output.error().chain());
  return std::move(*output);
}

bool wait_until(const std::function<bool()>& done, Clock::duration limit = kStartLimit) {
  for (const auto deadline = Clock::now() + limit; Clock::now() < deadline;) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// A run that keeps going ("hold") until the log shows every line of `awaited`; then it is killed,
// since nothing else ends it. Returns whether all the lines came.
bool run_until_logged(const Machine& machine, const fs::path& program, std::vector<std::string> awaited,
                      std::vector<std::pair<std::string, std::string>> env) {
  env.emplace_back("ULVO_SMOKE", "hold");
  ulvo_base::Command command = program_command(program, {}, std::move(env));
  command.out = ulvo_base::Stdio::Null;
  command.err = ulvo_base::Stdio::Null;
  auto child = ulvo_base::spawn(command);
  if (!child) throw std::runtime_error("the program did not start: " + child.error().chain());
  const bool logged = wait_until([&] {
    const std::string log = machine.log();
    for (const auto& line : awaited) {
      if (log.find(line) == std::string::npos) return false;
    }
    return true;
  });
  (void)child->signal(SIGKILL);
  (void)child->wait();
  return logged;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
  return found;
}

TEST(ProgramUpdates, OnlyAnInstallationInsideAnAppFolderChecksAndTheLaunchCheckOnlyLogs) {
  struct Case {
    bool in_bundle;
    bool check_updates;  // the suite setting
    const char* logged;
    int requests;
  };
  for (const Case& c : {Case{true, true, "update: nothing newer at launch", 1},
                        Case{true, false, "update: no check at launch; it is off in settings", 0},
                        Case{false, true, "update: a dev build; no check", 0}}) {
    SCOPED_TRACE(c.logged);
    Machine machine;
    ulvo_test::write_file(machine.suite_file(), Json{{"check_updates", c.check_updates}}.dump());
    Release release("0.1.8");
    std::optional<AppBundle> bundle;
    if (c.in_bundle) bundle.emplace();
    const fs::path program = bundle ? bundle->program() : fs::path(ULVO_TREE_PROGRAM);
    ASSERT_TRUE(run_until_logged(machine, program, {"UlvoTree window open", c.logged},
                                 {{"ULVO_UPDATE_MANIFEST", release.manifest_url()}}))
        << machine.log();
    EXPECT_EQ(release.server.requests(), c.requests);
    // Nothing newer found at launch is no toast: only a check the user asked for says so.
    EXPECT_THAT(machine.log(), Not(HasSubstr("] toast ")));
  }
}

TEST(ProgramUpdates, TheInstallerModeFailsHereAndTheNextStartShowsItsNoteOnce) {
  Machine machine;
  AppBundle bundle;
  Release release("0.1.8");
  const fs::path package = bundle.folder().parent_path() / "UlvoTree-0.2.0.tar.gz";
  ulvo_test::write_file(package, release.package);
  // The old program has ended already when the installer looks.
  auto ended = ulvo_base::spawn(program_command("true", {}, {}));
  ASSERT_TRUE(ended);
  const pid_t old_program = ended->pid();
  ASSERT_TRUE(ended->wait());

  struct Case {
    std::string pid;
    int code;
    const char* said;
  };
  for (const Case& c : {Case{"12a", 2, "update: 12a is not a process number"},
                        Case{std::to_string(old_program), 1,
                             "update: the install failed: installing updates is not built for this platform"}}) {
    SCOPED_TRACE(c.pid);
    auto out = run_program(bundle.program(), {"--ulvo-install-update", package.string(), bundle.folder().string(), c.pid});
    EXPECT_TRUE(out.status.exited);
    EXPECT_EQ(out.status.code, c.code) << out.err;
    EXPECT_THAT(out.err, HasSubstr(c.said));
    EXPECT_EQ(out.out, "");
  }
  ASSERT_TRUE(fs::exists(machine.failure_note()));
  EXPECT_THAT(ulvo_test::read_file(machine.failure_note()), HasSubstr("installing updates is not built for this platform"));
  // The installer mode is over before the program's own start-up: no log, no window.
  EXPECT_EQ(machine.log(), "");

  // The next start takes the note and shows it as a toast; the one after has none to show.
  const std::vector<std::pair<std::string, std::string>> env{{"ULVO_SMOKE", "1"}, {"ULVO_UPDATE_MANIFEST", release.manifest_url()}};
  for (std::size_t toasts : {1u, 0u}) {
    SCOPED_TRACE(toasts);
    fs::remove(machine.app_folder() / "ulvo.log");
    auto out = run_program(bundle.program(), {}, env);
    ASSERT_TRUE(out.status.success()) << out.status.describe() << ": " << out.err;
    EXPECT_EQ(out.out, "ready UlvoTree\n");
    EXPECT_EQ(count(machine.log(), "] toast "), toasts) << machine.log();
    EXPECT_EQ(count(machine.log(), ": Some(Danger)"), toasts);
    EXPECT_FALSE(fs::exists(machine.failure_note()));
  }
}

// The user's choice on the banner is a click, which a process cannot make; the rest is real: the
// offer and the verified download from the server, then the quit, whose hook starts the installer
// mode of the running executable (this one) for the downloaded package once the old process ends.
TEST(ProgramUpdates, RestartWhenReadyQuitsAndTheInstallerItStartsFailsWithItsNote) {
  Machine machine;
  // The installer outlives the program that started it: it becomes this process's child.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

  // The old program, in a process of its own so that it can end before the installer goes on.
  // Its answer: 0, or the step that went wrong. It makes its threads (the server's among them)
  // only after the fork, since a lock another thread held then would stay held in the child.
  const pid_t old_program = ulvo_test::fork_child([&machine] {
    Release release("0.2.0");
    ulvo_test::ScopedEnv manifest("ULVO_UPDATE_MANIFEST", release.manifest_url());
    ulvo_gui::testing::TestApp test;
    ulvo_gui::App& app = test.app();
    auto entity = app.new_entity<updates::Updates>(
        updates::Updates{machine.dir / "UlvoTree.app", {}, {}, {}, std::nullopt, false, ulvo_platform::apps::App::UlvoTree});
    updates::register_updates_quit_hook(app, entity.downgrade()).detach();
    auto step = [&](void (*fn)(updates::Updates&, ulvo_gui::Context<updates::Updates>&)) {
      entity.update(app, [fn](updates::Updates& state, ulvo_gui::Context<updates::Updates>& cx) { fn(state, cx); });
      test.run_until_idle();
    };
    entity.update(app, [](updates::Updates& state, ulvo_gui::Context<updates::Updates>& cx) {
      updates::start_check(state, false, cx);
    });
    test.run_until_idle();
    if (!entity.read(app).offer) return 10;
    step(updates::start_download);
    for (int i = 0; i < 250 && entity.read(app).phase.tag == updates::UpdatePhase::Tag::Fetching; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      test.run_until_idle();
    }
    const updates::UpdatePhase& phase = entity.read(app).phase;
    if (phase.tag != updates::UpdatePhase::Tag::Fetched || ulvo_test::read_file(phase.package) != release.package) return 11;
    step(updates::restart_to_install);
    return test.quit_requests() == 1 ? 0 : 12;
  });
  const int status = ulvo_test::wait_child(old_program);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the old program ended with " << status;

  int installer = 0;
  const pid_t started = ::waitpid(-1, &installer, 0);
  ASSERT_GT(started, 0) << "no installer was started";
  EXPECT_TRUE(WIFEXITED(installer) && WEXITSTATUS(installer) == 1) << "the installer ended with " << installer;
  ASSERT_TRUE(fs::exists(machine.failure_note()));
  EXPECT_THAT(ulvo_test::read_file(machine.failure_note()), HasSubstr("installing updates is not built for this platform"));
  // The package it was given is the verified download, left in place.
  EXPECT_TRUE(fs::exists(machine.app_folder() / "updates" / "UlvoTree-0.2.0.tar.gz"));
}

// The widths stored in the app settings: the program reads them at start (a refused one says so),
// and a run that changed none leaves them as they were for the next.
TEST(ProgramSettings, PanelWidthsAreReadAndKeptAcrossRuns) {
  Machine machine;
  const fs::path settings = machine.app_folder() / "settings.json";
  struct Case {
    const char* panels;
    const char* logged;  // nothing: no error line at all
  };
  for (const Case& c : {Case{R"({"left":280.5,"right":330})", nullptr},
                        Case{R"({"left":0,"right":400})", "settings: panel widths unreadable: settings: panels left cannot be 0"},
                        Case{R"({"left":300})", nullptr}}) {
    SCOPED_TRACE(c.panels);
    Json stored = fs::exists(settings) ? Json::parse(ulvo_test::read_file(settings)) : Json::object();
    stored["panels"] = Json::parse(c.panels);
    stored["version"] = 1;
    ulvo_test::write_file(settings, stored.dump());
    fs::remove(machine.app_folder() / "ulvo.log");

    auto out = run_program(ULVO_TREE_PROGRAM, {}, {{"ULVO_SMOKE", "1"}});
    ASSERT_TRUE(out.status.success()) << out.status.describe() << ": " << out.err;
    const std::string log = machine.log();
    if (c.logged) {
      EXPECT_EQ(count(log, c.logged), 1u) << log;
    }
    EXPECT_EQ(count(log, " ERROR "), c.logged ? 1u : 0u) << log;
    EXPECT_EQ(Json::parse(ulvo_test::read_file(settings))["panels"], Json::parse(c.panels));
  }
}

// An empty, cut or wrong-typed app settings file names no Git: the program starts with the Git
// that comes with it and logs why the setting was passed over.
TEST(ProgramSettings, AnUnreadableGitSettingLeavesTheGitThatComesWithTheProgram) {
  for (const char* stored : {"", "{\"git\": \"/opt/gi", "[]", "{\"git\": 42}"}) {
    SCOPED_TRACE(stored);
    Machine machine;
    ulvo_test::write_file(machine.app_folder() / "settings.json", stored);
    EXPECT_TRUE(run_until_logged(machine, ULVO_TREE_PROGRAM,
                                 {"(bundled)", "tree: the Git setting is unreadable and counts as none: "}, {}))
        << machine.log();
    EXPECT_THAT(machine.log(), Not(HasSubstr("Ulvo's Git is missing")));
  }
}

// The program on `display` (no window manager), holding its window until it is killed, once it
// printed its ready line; nothing, with the failure recorded, when it did not get there.
std::optional<ulvo_base::Child> start_on_display(const ulvo_test::VirtualDisplay& display, Machine& machine,
                                                 std::vector<std::string> args = {}) {
  machine.env.set("QT_QPA_PLATFORM", "xcb");
  machine.env.set("DISPLAY", display.name());
  ulvo_base::Command command = program_command(ULVO_TREE_PROGRAM, std::move(args), {{"ULVO_SMOKE", "hold"}});
  command.err = ulvo_base::Stdio::Null;
  auto child = ulvo_base::spawn(command);
  if (!child) {
    ADD_FAILURE() << child.error().chain();
    return std::nullopt;
  }
  const std::string ready = ulvo_test::read_first_line(child->stdout_fd(), kStartLimit);
  if (ready != "ready UlvoTree\n") {
    ADD_FAILURE() << "the program printed \"" << ready << "\" instead of its ready line: " << machine.log();
    (void)child->signal(SIGKILL);
    (void)child->wait();
    return std::nullopt;
  }
  return std::move(child).value();
}

// A plain X server, as a desktop without a compositing manager is: the window is exactly the size
// the program gives it, with no transparent margin around its panel to show black, and drawn
// through the raster paint engine.
TEST(ProgramWindow, WithoutACompositorTheWindowIsItsOwnSizeWithNothingBlackAtItsEdges) {
  ulvo_test::VirtualDisplay display;
  Machine machine;
  auto child = start_on_display(display, machine);
  ASSERT_TRUE(child);

  std::vector<ulvo_test::VirtualDisplay::Shown> shown;
  for (const auto& window : display.windows())
    if (window.instance == "ulvo-tree") shown.push_back(window);
  ASSERT_EQ(shown.size(), 1u);
  const auto& window = shown.front();
  EXPECT_EQ(window.width, 1100);
  EXPECT_EQ(window.height, 720);
  // The corners and the middle of each edge, where the margin was: the panel's border, square.
  const int right = window.width - 1, bottom = window.height - 1;
  const std::uint32_t corner = display.pixel(window.id, 0, 0);
  EXPECT_NE(corner, 0x000000u);
  for (auto [x, y] : {std::pair{right, 0}, {0, bottom}, {right, bottom}, {window.width / 2, 0}, {0, window.height / 2},
                      {right, window.height / 2}, {window.width / 2, bottom}})
    EXPECT_EQ(display.pixel(window.id, x, y), corner) << x << "," << y;
  // Xvfb offers no direct rendering: Mesa's software rasteriser is passed over without loading it.
  EXPECT_THAT(machine.log(), HasSubstr("window: raster surface, the X server offers no direct rendering"));

  (void)child->signal(SIGKILL);
  (void)child->wait();
}

// The program's top-level windows on the display, bottom first.
std::vector<ulvo_test::VirtualDisplay::Shown> program_windows(const ulvo_test::VirtualDisplay& display) {
  std::vector<ulvo_test::VirtualDisplay::Shown> shown;
  for (const auto& window : display.windows())
    if (window.instance == "ulvo-tree") shown.push_back(window);
  return shown;
}

// xdotool on the display: the pointer and the keys as a user gives them (through XTEST).
void xdotool(const ulvo_test::VirtualDisplay& display, std::vector<std::string> args) {
  ulvo_base::Command command;
  command.program = "xdotool";
  command.args = std::move(args);
  command.env_set = {{"DISPLAY", display.name()}};
  auto done = ulvo_base::run(command, std::nullopt, std::chrono::seconds(20));
  if (!done || !done->status.success()) throw std::runtime_error("xdotool did not run");
}

// Settings opened by its key and closed by the × of its title bar, twice, under a plain X server:
// the program stays, its main window still stands and answers the key again.
TEST(ProgramSettingsWindow, ClosingItByItsCloseButtonLeavesTheMainWindowStandingAndAnswering) {
  ulvo_test::VirtualDisplay display;
  Machine machine;
  auto child = start_on_display(display, machine);
  ASSERT_TRUE(child);
  ASSERT_EQ(program_windows(display).size(), 1u);
  const auto main_window = program_windows(display).front();

  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    // Without a window manager the keys go to the window under the pointer.
    xdotool(display, {"mousemove", "--sync", std::to_string(main_window.x + main_window.width / 2),
                      std::to_string(main_window.y + main_window.height / 2)});
    xdotool(display, {"key", "ctrl+comma"});
    ASSERT_TRUE(wait_until([&] { return program_windows(display).size() == 2; })) << machine.log();
    if (round == 3) break;  // it answered the key once more
    std::optional<ulvo_test::VirtualDisplay::Shown> settings;
    for (const auto& window : program_windows(display))
      if (window.id != main_window.id) settings = window;
    ASSERT_TRUE(settings);
    // The × is the last control of the title bar (38 px high), 8 px in from the right edge.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // its first frame is drawn
    xdotool(display, {"mousemove", "--sync", std::to_string(settings->x + settings->width - 21),
                      std::to_string(settings->y + 20)});
    xdotool(display, {"click", "1"});
    ASSERT_TRUE(wait_until([&] { return program_windows(display).size() == 1; })) << machine.log();
    EXPECT_EQ(count(machine.log(), "window controls: Close"), static_cast<std::size_t>(round));
    auto ended = child->try_wait();
    ASSERT_TRUE(ended);
    ASSERT_FALSE(ended->has_value()) << "the program ended: " << machine.log();
    EXPECT_EQ(program_windows(display).front().id, main_window.id);
  }

  (void)child->signal(SIGKILL);
  (void)child->wait();
}

// Without a window manager nothing grants a maximise: the window keeps its size, and the place
// saved at quit is what the window was, not what was asked.
TEST(ProgramWindowPlace, AMaximiseThatNothingGrantsIsNotSavedAsMaximised) {
  ulvo_test::VirtualDisplay display;
  Machine machine;
  const fs::path settings = machine.app_folder() / "settings.json";
  ulvo_test::write_file(settings, R"({"version": 1, "window": {"mode":"maximized","x":60,"y":40,"width":700,"height":500}})");
  auto child = start_on_display(display, machine);
  ASSERT_TRUE(child);
  ASSERT_EQ(program_windows(display).size(), 1u);
  const auto window = program_windows(display).front();
  EXPECT_EQ(window.width, 700);
  EXPECT_EQ(window.height, 500);

  xdotool(display, {"mousemove", "--sync", std::to_string(window.x + window.width / 2), std::to_string(window.y + window.height / 2)});
  xdotool(display, {"key", "ctrl+q"});
  auto ended = child->wait();
  ASSERT_TRUE(ended) << ended.error().chain();
  EXPECT_EQ(Json::parse(ulvo_test::read_file(settings))["window"]["mode"], "windowed") << machine.log();
}

// A repository with a staged change whose pre-commit hook writes its process id and never ends;
// with `deaf` it ignores SIGTERM too (and so does the sleep it starts).
struct HungCommit {
  explicit HungCommit(bool deaf) {
    repo.commit_file("a.txt", "1\n", "first");
    repo.git({"config", "user.name", "Ada Tester"});
    repo.git({"config", "user.email", "ada@example.com"});
    ulvo_test::write_fake_git(repo / ".git" / "hooks" / "pre-commit",
                              std::string(deaf ? "trap '' TERM\n" : "") + "echo $$ > '" + hook_ran.string() +
                                  "'\nsleep 600\n");
    repo.write("a.txt", "2\n");
    repo.git({"add", "a.txt"});
  }
  std::size_t commits() const { return std::stoul(repo.git_line({"rev-list", "--count", "HEAD"})); }

  ulvo_test::TempDir dir;
  fs::path hook_ran = dir / "hook-ran";
  ulvo_test::TestRepo repo;
};

// The commit asked as the user asks it, once the repository's status was read (the program logs
// at debug level): the Summary field of the Changes tab clicked (its place in the 1100 × 720
// window), a summary typed, Ctrl+Enter; asked again when a busy machine drew the field too late
// for the keys. Answers whether the hook then runs.
bool commit_by_keyboard(const ulvo_test::VirtualDisplay& display, const Machine& machine, const HungCommit& hung) {
  if (!wait_until([&] { return machine.log().find("tree: status of ") != std::string::npos; })) return false;
  const auto hook_ran = [&] { return fs::exists(hung.hook_ran) && !ulvo_test::read_file(hung.hook_ran).empty(); };
  for (int attempt = 0; attempt < 3 && !hook_ran(); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the status is drawn
    const auto window = program_windows(display).at(0);
    xdotool(display, {"mousemove", "--sync", std::to_string(window.x + kSummaryField.first),
                      std::to_string(window.y + kSummaryField.second)});
    xdotool(display, {"click", "1"});
    xdotool(display, {"type", "second"});
    xdotool(display, {"key", "ctrl+Return"});
    for (int i = 0; i < 100 && !hook_ran(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return hook_ran();
}

// Waits for the program to end by itself; kills it when it does not, which fails the test.
std::optional<ulvo_base::ExitStatus> wait_for_end(ulvo_base::Child& child) {
  std::optional<ulvo_base::ExitStatus> ended;
  wait_until([&] {
    auto status = child.try_wait();
    if (status && status->has_value()) ended = **status;
    return ended.has_value();
  });
  if (!ended) {
    (void)child.signal(SIGKILL);
    (void)child.wait();
  }
  return ended;
}

// A logout, a service manager or Ctrl+C while a commit's hook hangs, and a quit while a hook deaf
// to SIGTERM hangs: the program quits as the user's quit does, stopping git and its hook (killing
// the deaf one when the grace is over) before it ends, and the commit never lands.
TEST(ProgramQuit, ASignalOrAQuitDuringAHungHookLeavesNoGitOrHookAndNoCommit) {
  struct Case {
    std::string signal_name;  // empty: Ctrl+Q
    int signal;
    bool deaf;
  };
  const std::vector<Case> cases{
      {"SIGTERM", SIGTERM, false}, {"SIGHUP", SIGHUP, false}, {"SIGINT", SIGINT, false},
      {"", 0, true},               {"SIGTERM", SIGTERM, true},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(fmt::format("{}, {}", one.signal ? one.signal_name : "Ctrl+Q", one.deaf ? "a deaf hook" : "a hook"));
    ulvo_test::VirtualDisplay display;
    Machine machine;
    machine.env.set("ULVO_LOG", "debug");
    HungCommit hung(one.deaf);
    auto child = start_on_display(display, machine, {hung.repo.dir().string()});
    ASSERT_TRUE(child);
    ASSERT_TRUE(commit_by_keyboard(display, machine, hung)) << machine.log();
    ASSERT_FALSE(ulvo_test::processes_in(fs::canonical(hung.repo.dir())).empty());
    if (one.signal != 0) {
      ASSERT_EQ(::kill(child->pid(), one.signal), 0);
    } else {
      xdotool(display, {"key", "ctrl+q"});
    }
    const auto ended = wait_for_end(*child);
    ASSERT_TRUE(ended) << "the program did not end: " << machine.log();
    EXPECT_TRUE(ended->success()) << ended->describe();
    if (one.signal != 0) {
      EXPECT_THAT(machine.log(), HasSubstr("run: " + one.signal_name + " received, quitting"));
    }
    EXPECT_THAT(ulvo_test::processes_in(fs::canonical(hung.repo.dir())), ::testing::IsEmpty())
        << "git or its hook outlived the program";
    EXPECT_EQ(hung.commits(), 1u);
  }
}

// The kept drafts as the program wrote them, by work tree.
Json drafts_of(const Machine& machine) {
  const fs::path file = machine.app_folder() / "drafts.json";
  return fs::exists(file) ? Json::parse(ulvo_test::read_file(file)) : Json::object();
}

// A click at `x`, `y` of the window (the layout of a 1100 × 720 window with one repository).
void click_at(const ulvo_test::VirtualDisplay& display, const ulvo_test::VirtualDisplay::Shown& window, int x, int y) {
  xdotool(display, {"mousemove", "--sync", std::to_string(window.x + x), std::to_string(window.y + y)});
  xdotool(display, {"click", "1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(800));  // what the click asked for is read and drawn
}

// Starts the program on `repo` with a fresh log, and waits until the log shows `line` and the
// sidebar has slid in; none (and a failure) when the line does not come.
std::optional<ulvo_base::Child> start_on_repo(const ulvo_test::VirtualDisplay& display, Machine& machine,
                                              const fs::path& repo, const std::string& line) {
  fs::remove(machine.app_folder() / "ulvo.log");
  auto child = start_on_display(display, machine, {repo.string()});
  if (!child) return child;
  if (!wait_until([&] { return machine.log().find(line) != std::string::npos; })) {
    ADD_FAILURE() << "the log never showed \"" << line << "\": " << machine.log();
    (void)child->signal(SIGKILL);
    (void)child->wait();
    return std::nullopt;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the sidebar has slid in
  return child;
}

// In the first run, Take theirs in the shown conflict and a line typed into its result; then
// the quit by its key, waited for.
void edit_result_and_quit(const ulvo_test::VirtualDisplay& display, const ulvo_test::VirtualDisplay::Shown& window,
                          int run, ulvo_base::Child& child) {
  if (run == 1) {
    click_at(display, window, 943, 217);  // Take theirs
    click_at(display, window, 600, 551);  // the result editor
    xdotool(display, {"type", "--delay", "20", "my own line"});
  }
  xdotool(display, {"key", "ctrl+q"});
  auto ended = child.wait();
  ASSERT_TRUE(ended) << ended.error().chain();
  EXPECT_TRUE(ended->success()) << ended->describe();
}

// Typed into the commit box and into the merge result of a conflicted file, then quit by its
// key: the next run puts the summary back into the box and, once the file is shown, the result
// into its editor; the quit of that run keeps what the box and the editor then hold.
TEST(ProgramQuit, WhatWasTypedComesBackAfterAQuitByItsKey) {
  ulvo_test::VirtualDisplay display;
  Machine machine;
  ulvo_test::TestRepo repo;
  ulvo_tree::tree::stop_a_merge(repo);
  ASSERT_FALSE(HasFailure());
  const std::string work_tree = fs::canonical(repo.dir()).string();
  // Two runs; what each quit keeps is what the box and the editor held.
  std::optional<Json> first;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    auto child = start_on_repo(display, machine, repo.dir(), "tree: watching ");
    ASSERT_TRUE(child);
    const auto window = program_windows(display).front();
    if (run == 1) {
      click_at(display, window, kSummaryField.first, kSummaryField.second);
      xdotool(display, {"type", "--delay", "20", "Kept across a quit"});
    }
    click_at(display, window, 110, 175);  // the conflicted file's row
    edit_result_and_quit(display, window, run, *child);
    if (HasFatalFailure()) return;
    const Json kept = drafts_of(machine);
    ASSERT_TRUE(kept.contains(work_tree)) << kept.dump() << machine.log();
    // The summary typed during the merge edits the merge's message, and is kept as that.
    ASSERT_TRUE(kept[work_tree].contains("operation")) << kept.dump();
    EXPECT_THAT(kept[work_tree]["operation"]["subject"].get<std::string>(), HasSubstr("Kept across a quit"));
    ASSERT_TRUE(kept[work_tree]["merges"].contains("f.txt")) << kept.dump();
    const Json& merge = kept[work_tree]["merges"]["f.txt"];
    EXPECT_THAT(merge["result"].get<std::string>(), HasSubstr("my own line"));
    EXPECT_THAT(merge["result"].get<std::string>(), HasSubstr("theirs\n"));
    EXPECT_EQ(merge["choices"], Json::parse("[1]"));
    if (run == 1) {
      first = kept;
    } else {
      EXPECT_EQ(kept, *first);
      EXPECT_THAT(machine.log(), HasSubstr("tree: the unsaved result of f.txt is back"));
    }
  }
}

// The kept results' files beside drafts.json, by name.
std::map<std::string, std::string> kept_results(const Machine& machine) {
  std::map<std::string, std::string> out;
  const fs::path folder = machine.app_folder() / "drafts";
  if (!fs::exists(folder)) return out;
  for (const auto& entry : fs::directory_iterator(folder)) out[entry.path().filename().string()] = ulvo_test::read_file(entry.path());
  return out;
}

// The merge result of a 40 MB conflicted file, with their side taken, quit by its key: it is kept
// in a file of its own beside drafts.json (which stays small enough to read back), the next run reads
// it back when the file is shown, and that run's quit keeps the same again.
TEST(ProgramLargeResult, TheResultOfALargeConflictedFileComesBackAcrossTwoQuits) {
  ulvo_test::VirtualDisplay display;
  Machine machine;
  machine.env.set("ULVO_LOG", "debug");
  ulvo_test::TestRepo repo;
  std::string lines;
  lines.reserve(41u << 20);
  for (int i = 0; lines.size() < (40u << 20); ++i) lines += fmt::format("{:08} a line of a large generated file\n", i);
  ulvo_tree::tree::stop_a_merge(repo, {.base = "base\n" + lines, .ours = "ours\n" + lines, .theirs = "theirs\n" + lines});
  ASSERT_FALSE(HasFailure());
  const std::string work_tree = fs::canonical(repo.dir()).string();
  std::optional<std::map<std::string, std::string>> first;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    auto child = start_on_repo(display, machine, repo.dir(), "tree: status of ");
    ASSERT_TRUE(child);
    const auto window = program_windows(display).front();
    click_at(display, window, 110, 175);  // the conflicted file's row
    // 120 MB are read and merged, then laid out in the frame drawn after the merge is shown.
    ASSERT_TRUE(wait_until(
        [&] {
          const std::string log = machine.log();
          const auto shown = log.find("tree: the merge of f.txt is shown");
          return shown != std::string::npos && log.find(" shown, drawn in ", shown) != std::string::npos;
        },
        kLargeMergeLimit))
        << machine.log();
    edit_result_and_quit(display, window, run, *child);
    if (HasFatalFailure()) return;
    const Json kept = drafts_of(machine);
    ASSERT_TRUE(kept.contains(work_tree)) << machine.log();
    ASSERT_TRUE(kept[work_tree]["merges"].contains("f.txt")) << kept.dump();
    EXPECT_TRUE(kept[work_tree]["merges"]["f.txt"].contains("kept")) << kept.dump();
    EXPECT_LT(fs::file_size(machine.app_folder() / "drafts.json"), 64u << 10);
    const auto results = kept_results(machine);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_GT(results.begin()->second.size(), 80u << 20);
    // After the working file as read, the result with their side taken.
    EXPECT_THAT(results.begin()->second, HasSubstr(">>>>>>> topic\n00000000"));
    EXPECT_THAT(results.begin()->second, HasSubstr("\ntheirs\n00000000 a line"));
    EXPECT_THAT(machine.log(), Not(HasSubstr("the kept drafts are")));
    if (run == 1) {
      first = results;
    } else {
      EXPECT_TRUE(results == *first);
      EXPECT_THAT(machine.log(), HasSubstr("tree: the unsaved result of f.txt is back"));
    }
  }
}

// A small file system of its own mounted on the app folder, to fill up; none where mounts are
// not allowed.
class MountedFolder {
 public:
  explicit MountedFolder(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder);
    mounted_ = std::system(fmt::format("mount -t tmpfs -o size=8m tmpfs '{}' 2>/dev/null", folder.string()).c_str()) == 0;
  }
  ~MountedFolder() {
    if (mounted_) (void)std::system(fmt::format("umount -l '{}'", folder_.string()).c_str());
  }
  MountedFolder(const MountedFolder&) = delete;
  MountedFolder& operator=(const MountedFolder&) = delete;
  bool mounted() const { return mounted_; }
  // Writes a filler until no byte more goes in.
  void fill() const {
    std::ofstream out(folder_ / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (out.write(block.data(), block.size())) {
    }
  }
  void free() const { fs::remove(folder_ / "filler"); }

 private:
  fs::path folder_;
  bool mounted_ = false;
};

// A full app folder when the user quits (Ctrl+Q, or a SIGTERM): the program does not end and lose
// the summary typed; it waits with its question. Made room for, Cancel and a second quit keep the
// summary and end.
TEST(ProgramQuit, AFullAppFolderAtQuitWaitsForTheUserAndLosesNothing) {
  for (const bool by_signal : {false, true}) {
    SCOPED_TRACE(by_signal ? "SIGTERM" : "Ctrl+Q");
    ulvo_test::VirtualDisplay display;
    Machine machine;
    MountedFolder folder(machine.app_folder());
    if (!folder.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    ulvo_test::TestRepo repo;
    repo.commit_file("a.txt", "a\n", "first");
    repo.write("a.txt", "changed\n");
    const std::string work_tree = fs::canonical(repo.dir()).string();
    auto child = start_on_repo(display, machine, repo.dir(), "tree: watching ");
    ASSERT_TRUE(child);
    const auto window = program_windows(display).front();
    click_at(display, window, kSummaryField.first, kSummaryField.second);
    xdotool(display, {"type", "--delay", "20", "Kept through a full disk"});
    folder.fill();
    if (by_signal) {
      ASSERT_EQ(::kill(child->pid(), SIGTERM), 0);
    } else {
      xdotool(display, {"key", "ctrl+q"});
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    auto status = child->try_wait();
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->has_value()) << "the program ended with the drafts unwritten";
    if (status->has_value()) continue;
    EXPECT_FALSE(fs::exists(machine.app_folder() / "drafts.json"));
    folder.free();
    xdotool(display, {"key", "Escape"});  // Cancel: stay
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    xdotool(display, {"key", "ctrl+q"});
    const auto ended = wait_for_end(*child);
    ASSERT_TRUE(ended) << "the program did not end";
    EXPECT_TRUE(ended->success()) << ended->describe();
    const Json kept = drafts_of(machine);
    ASSERT_TRUE(kept.contains(work_tree)) << kept.dump();
    EXPECT_EQ(kept[work_tree]["subject"], "Kept through a full disk");
  }
}

// The discard question of an untracked folder of 200,000 files, asked by its row's button, and a
// quit 2 s later (Ctrl+Q, or a SIGTERM) while the question still hashes them in the background: the
// program ends cleanly, with nothing deleted.
TEST(ProgramQuit, AQuitWhileALargeDiscardQuestionIsPreparedEndsCleanly) {
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  fs::create_directories(repo.dir() / "new");
  for (int i = 0; i < 200000; ++i) {
    std::ofstream(repo.dir() / "new" / fmt::format("f{:06}.txt", i)) << "content of file " << i << '\n';
  }
  for (const bool by_signal : {false, true}) {
    SCOPED_TRACE(by_signal ? "SIGTERM" : "Ctrl+Q");
    ulvo_test::VirtualDisplay display;
    Machine machine;
    machine.env.set("ULVO_LOG", "debug");
    auto child = start_on_repo(display, machine, repo.dir(), "tree: status of ");
    ASSERT_TRUE(child);
    const auto window = program_windows(display).front();
    click_at(display, window, 110, 175);  // the folder's row
    click_at(display, window, 175, 175);  // its discard button
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    if (by_signal) {
      ASSERT_EQ(::kill(child->pid(), SIGTERM), 0);
    } else {
      xdotool(display, {"key", "ctrl+q"});
    }
    const auto ended = wait_for_end(*child);
    ASSERT_TRUE(ended) << "the program did not end: " << machine.log();
    EXPECT_TRUE(ended->success()) << ended->describe() << ": " << machine.log();
    EXPECT_THAT(machine.log(), Not(HasSubstr("panic")));
    EXPECT_TRUE(fs::exists(repo.dir() / "new" / "f199999.txt"));
  }
}

// A listener on 127.0.0.1 that never accepts: a connection to it waits in its backlog, and a
// request sent there is never answered.
class SilentServer {
 public:
  SilentServer() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw std::runtime_error("no listener on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  std::string url(const std::string& path) const { return fmt::format("http://127.0.0.1:{}{}", port_, path); }
  // Whether someone connected (and waits still, or waited, in the backlog).
  bool called() const {
    pollfd waiting{fd_, POLLIN, 0};
    return ::poll(&waiting, 1, 0) == 1;
  }

 private:
  int fd_;
  std::uint16_t port_ = 0;
};

// A background job that never returns (here an update check waiting on a server that never
// answers) must not keep the process alive once the user quits: the smoke run's quit after its
// first frame ends the process at once, not when the check gives up.
TEST(ProgramQuit, AQuitNeverWaitsForBackgroundWork) {
  Machine machine;
  AppBundle bundle;
  SilentServer server;
  ulvo_test::write_file(machine.suite_file(), Json{{"check_updates", true}}.dump());
  const auto started = Clock::now();
  auto out = run_program(bundle.program(), {}, {{"ULVO_SMOKE", "1"}, {"ULVO_UPDATE_MANIFEST", server.url("/manifest.json")}});
  const auto took = Clock::now() - started;
  ASSERT_TRUE(out.status.success()) << out.status.describe() << ": " << out.err;
  EXPECT_EQ(out.out, "ready UlvoTree\n");
  EXPECT_TRUE(server.called());
  // The check itself would give up only after 30 s.
  EXPECT_LT(took, std::chrono::seconds(15));
}

// A place saved on a far larger display (or written by hand): the window opens inside the
// display's work area, at no less than its minimum size, and draws its first frame.
TEST(ProgramWindowPlace, AHugeOrTinySavedPlaceOpensFittedToTheDisplay) {
  Machine machine;
  const fs::path settings = machine.app_folder() / "settings.json";
  struct Case {
    const char* window;
    const char* logged;
  };
  // The offscreen display is 800 × 800 at the origin.
  for (const Case& c : {Case{R"({"mode":"windowed","x":-49600,"y":-49700,"width":100000,"height":100000})",
                             "settings: the window place is fitted to its display: 800x800 at 0, 0"},
                        Case{R"({"mode":"windowed","x":-19600,"y":100,"width":40000,"height":400})",
                             "settings: the window place is fitted to its display: 800x420 at 0, 100"},
                        Case{R"({"mode":"windowed","x":300,"y":200,"width":1,"height":1})",
                             "settings: the window place is fitted to its display: 640x420 at 160, 200"}}) {
    SCOPED_TRACE(c.window);
    ulvo_test::write_file(settings, std::string(R"({"version": 1, "window": )") + c.window + "}");
    fs::remove(machine.app_folder() / "ulvo.log");
    auto out = run_program(ULVO_TREE_PROGRAM, {}, {{"ULVO_SMOKE", "1"}});
    ASSERT_TRUE(out.status.success()) << out.status.describe() << ": " << out.err;
    EXPECT_EQ(out.out, "ready UlvoTree\n");
    EXPECT_THAT(machine.log(), HasSubstr(c.logged));
    EXPECT_THAT(out.err, Not(HasSubstr("Painter path exceeds")));
  }
}

// A FIFO (or a device) where the program expects one of its files would hang the open or the
// read for ever. The files it cannot do without end the start with a message naming the file;
// the optional ones are read as unreadable and the program starts.
TEST(ProgramFiles, FifosInPlaceOfItsFilesGiveAMessageOrANormalStart) {
  struct Case {
    const char* what;
    std::function<fs::path(const Machine&)> file;
    int code;
    std::string said;  // in the log when the program starts, else on standard error
  };
  const std::vector<Case> cases = {
      {"the app settings", [](const Machine& m) { return m.app_folder() / "settings.json"; }, 0,
       " is not a regular file"},
      {"the suite settings", [](const Machine& m) { return m.suite_file(); }, 0,
       "settings: unreadable, defaults in force: "},
      {"the log", [](const Machine& m) { return m.app_folder() / "ulvo.log"; }, 1,
       "UlvoTree could not start.\n\nlogging did not start: cannot trim "},
      {"the instance lock", [](const Machine& m) { return m.app_folder() / "instance.lock"; }, 1,
       "UlvoTree could not start.\n\n"},
      {"the door file", [](const Machine& m) { return m.app_folder() / "instance.door"; }, 0, "UlvoTree window open"},
      {"the theme's colours", [](const Machine& m) { return m.dir / "omarchy" / "theme" / "colors.toml"; }, 0,
       " is not a regular file"},
      {"the update failure note", [](const Machine& m) { return m.failure_note(); }, 0, "UlvoTree window open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine;
    const fs::path file = c.file(machine);
    fs::create_directories(file.parent_path());
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file;
    auto out = run_program(ULVO_TREE_PROGRAM, {}, {{"ULVO_SMOKE", "1"}, {"ULVO_OMARCHY_DIR", (machine.dir / "omarchy").string()}});
    ASSERT_TRUE(out.status.exited) << out.status.describe();
    EXPECT_EQ(out.status.code, c.code) << out.err;
    if (c.code == 0) {
      EXPECT_EQ(out.out, "ready UlvoTree\n");
      EXPECT_THAT(machine.log(), HasSubstr(c.said));
    } else {
      EXPECT_THAT(out.err, HasSubstr(c.said));
    }
    if (c.said.starts_with(" is")) {
      EXPECT_THAT(c.code == 0 ? machine.log() : out.err, HasSubstr(file.string() + " is not a regular file"));
    }
    if (c.code == 1) {
      EXPECT_THAT(out.err, HasSubstr(file.string() + " is not a regular file"));
    }
  }
}

// No display to reach: the start fails as every start-up failure does, logged, printed and with
// exit code 1, where the window system's own abort would end it with a signal and no log line.
TEST(ProgramDisplay, NoWindowSystemIsAStartupFailure) {
  for (const char* display : {"", ":987"}) {
    SCOPED_TRACE(display);
    Machine machine;
    machine.env.unset("QT_QPA_PLATFORM");
    machine.env.set("XDG_SESSION_TYPE", "x11");
    if (*display != '\0') machine.env.set("DISPLAY", display);
    auto out = run_program(ULVO_TREE_PROGRAM, {}, {{"ULVO_SMOKE", "1"}});
    EXPECT_TRUE(out.status.exited) << out.status.describe();
    EXPECT_EQ(out.status.code, 1) << out.err;
    EXPECT_THAT(out.err, HasSubstr("UlvoTree could not start.\n\nno window system could be reached: "));
    EXPECT_THAT(machine.log(), HasSubstr("UlvoTree cannot start: no window system could be reached: "));
  }
}

// The processes below this one that run `name` (the basename of their executable), orphans
// included once this process is their subreaper.
std::vector<pid_t> descendants_running(const std::vector<std::string>& names) {
  const auto parent_of = [](pid_t pid) -> pid_t {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    return parent;
  };
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    std::error_code unreadable;
    const std::string program = fs::read_symlink(entry.path() / "exe", unreadable).filename().string();
    if (unreadable || std::find(names.begin(), names.end(), program) == names.end()) continue;
    for (pid_t up = parent_of(pid); up > 1; up = parent_of(up)) {
      if (up != ::getpid()) continue;
      found.push_back(pid);
      break;
    }
  }
  return found;
}

// A git that answers `status` after 12 s, as a large cold work tree or a slow network file system
// does: the repository opens with its state read, and a change outside the program is read again
// the same way; no read fails on time alone.
TEST(ProgramReads, AStatusThatGitAnswersAfterTwelveSecondsOpensAndRefreshes) {
  Machine machine;
  machine.env.set("ULVO_LOG", "debug");
  ulvo_test::TestRepo repo;
  repo.commit_file("a.txt", "a\n", "first");
  const fs::path slow_git = machine.dir / "slow-git";
  ulvo_test::write_fake_git(slow_git, "for arg in \"$@\"; do [ \"$arg\" = status ] && { sleep 12; break; }; done\n"
                                      "exec '" + ulvo_test::test_git() + "' \"$@\"\n");
  machine.env.set("ULVO_GIT", slow_git.string());
  ulvo_base::Command command = program_command(ULVO_TREE_PROGRAM, {repo.dir().string()}, {{"ULVO_SMOKE", "hold"}});
  command.out = ulvo_base::Stdio::Null;
  command.err = ulvo_base::Stdio::Null;
  auto child = ulvo_base::spawn(command);
  ASSERT_TRUE(child) << child.error().chain();
  const std::string read_line = "tree: status of " + fs::canonical(repo.dir()).string() + " read";
  const auto reads = [&] { return count(machine.log(), read_line); };
  const auto began = Clock::now();
  const bool opened = wait_until([&] { return reads() >= 1; });
  const auto first = Clock::now() - began;
  repo.write("a.txt", "changed\n");
  const bool refreshed = wait_until([&] { return reads() >= 2; });
  (void)child->signal(SIGKILL);
  (void)child->wait();
  EXPECT_TRUE(opened) << machine.log();
  EXPECT_TRUE(refreshed) << machine.log();
  EXPECT_GE(first, std::chrono::seconds(12));
  EXPECT_THAT(machine.log(), Not(HasSubstr("did not answer")));
  // No read of the repository failed (the desktop's own reads may: this machine has none).
  std::istringstream lines(machine.log());
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" ulvo_tree") != std::string::npos) {
      EXPECT_THAT(line, Not(HasSubstr(" failed: ")));
    }
  }
}

// A file of an LFS-tracked kind, staged by its row's button and committed by keyboard in the
// window, goes through the LFS filter that only the system's configuration (/etc/gitconfig)
// names: the commit holds its pointer, not its bytes, as a commit made in a shell does.
TEST(ProgramSystemConfig, AnLfsFileCommittedInTheWindowIsStoredAsItsPointer) {
  const std::string system_config = fs::exists("/etc/gitconfig") ? ulvo_test::read_file("/etc/gitconfig") : "";
  if (system_config.find("[filter \"lfs\"]") == std::string::npos || !fs::exists("/usr/bin/git-lfs")) {
    GTEST_SKIP() << "this machine's /etc/gitconfig names no LFS filter, or git-lfs is missing";
  }
  ulvo_test::VirtualDisplay display;
  Machine machine;
  machine.env.set("ULVO_LOG", "debug");
  ulvo_test::TestRepo repo;
  repo.commit_file(".gitattributes", "*.bin filter=lfs diff=lfs merge=lfs -text\n", "LFS for .bin");
  std::string bytes = "\x89PNG\r\n";
  for (int i = 0; bytes.size() < 5000; ++i) bytes += static_cast<char>(i * 37 % 256);
  repo.write("a.bin", bytes);
  auto child = start_on_repo(display, machine, repo.dir(), "tree: status of ");
  ASSERT_TRUE(child);
  const auto window = program_windows(display).front();
  click_at(display, window, 199, 175);  // the Stage button of a.bin's row, the only one
  const bool staged = wait_until([&] { return repo.git_line({"diff", "--cached", "--name-only"}) == "a.bin"; });
  bool committed = false;
  for (int attempt = 0; staged && attempt < 3 && !committed; ++attempt) {
    click_at(display, window, kSummaryField.first, kSummaryField.second);
    xdotool(display, {"type", "an image"});
    xdotool(display, {"key", "ctrl+Return"});
    for (int i = 0; i < 100 && !committed; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      committed = repo.git_line({"rev-list", "--count", "HEAD"}) == "2";
    }
  }
  (void)child->signal(SIGKILL);
  (void)child->wait();
  ASSERT_TRUE(staged) << machine.log();
  ASSERT_TRUE(committed) << machine.log();
  const std::string stored = repo.git({"cat-file", "-p", "HEAD:a.bin"});
  EXPECT_TRUE(stored.starts_with("version https://git-lfs.github.com/spec/v1\n"))
      << "the commit holds " << stored.size() << " bytes of the file itself";
}

// An X desktop without a session bus (no address, no per-user socket) where dbus-launch is
// installed: Qt's accessibility bridge would have libdbus start a bus with it, wait for it and
// leave its daemon running after the program ends. The program starts without one, and nothing
// it started outlives it.
// The machine on an X display, with a home in which dbus-launch keeps a bus's address (without
// one it ends the bus it started), and this process the reaper of what the program leaves behind.
void on_display_without_bus(Machine& machine, const ulvo_test::VirtualDisplay& display) {
  machine.env.set("QT_QPA_PLATFORM", "xcb");
  machine.env.set("DISPLAY", display.name());
  fs::create_directories(machine.dir / "home");
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
}

TEST(ProgramDesktopBus, WithoutABusTheStartLaunchesNoneAndLeavesNothingBehind) {
  ASSERT_TRUE(fs::exists("/usr/bin/dbus-launch")) << "dbus-launch is missing: scripts/setup.sh installs dbus-x11";
  ulvo_test::VirtualDisplay display;
  Machine machine;
  on_display_without_bus(machine, display);
  const fs::path home = machine.dir / "home";
  const std::vector<std::string> bus_programs{"dbus-launch", "dbus-daemon"};
  ASSERT_THAT(descendants_running(bus_programs), ::testing::IsEmpty());

  auto out = run_program(ULVO_TREE_PROGRAM, {}, {{"ULVO_SMOKE", "1"}});
  ASSERT_TRUE(out.status.success()) << out.status.describe() << ": " << out.err;
  EXPECT_EQ(out.out, "ready UlvoTree\n");
  EXPECT_FALSE(fs::exists(home / ".dbus")) << "a session bus was launched for the display";
  const std::vector<pid_t> left = descendants_running(bus_programs);
  EXPECT_THAT(left, ::testing::IsEmpty()) << "the start left a session bus running";
  for (pid_t pid : left) ::kill(pid, SIGKILL);
  for (pid_t pid : left) (void)::waitpid(pid, nullptr, 0);
}

// The same desktop, the program on one core and left idle: its own reads of the desktop's settings
// (gsettings, at the start and while it follows the colour scheme) start no bus either.
TEST(ProgramDesktopBus, AnIdleWindowWithoutABusLaunchesNone) {
  ASSERT_TRUE(fs::exists("/usr/bin/dbus-launch")) << "dbus-launch is missing: scripts/setup.sh installs dbus-x11";
  if (!fs::exists("/usr/bin/taskset") || !fs::exists("/usr/bin/gsettings"))
    GTEST_SKIP() << "taskset or gsettings is missing";
  ulvo_test::VirtualDisplay display;
  Machine machine;
  on_display_without_bus(machine, display);
  const fs::path home = machine.dir / "home";
  // The desktop's own gsettings, not the machine's stand-in: its GLib client is what would launch.
  fs::remove(machine.dir / "bin" / "gsettings");
  const std::vector<std::string> bus_programs{"dbus-launch", "dbus-daemon"};
  ASSERT_THAT(descendants_running(bus_programs), ::testing::IsEmpty());

  ulvo_base::Command command = program_command("/usr/bin/taskset", {"-c", "0", ULVO_TREE_PROGRAM}, {{"ULVO_SMOKE", "hold"}});
  command.out = ulvo_base::Stdio::Null;
  command.err = ulvo_base::Stdio::Null;
  auto child = ulvo_base::spawn(command);
  ASSERT_TRUE(child) << child.error().chain();
  std::vector<pid_t> seen;
  for (const auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end && seen.empty();) {
    seen = descendants_running(bus_programs);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  auto running = child->peek();
  EXPECT_TRUE(running && !*running) << "the program ended before the 20 s were over";
  (void)child->signal(SIGKILL);
  (void)child->wait();
  EXPECT_THAT(seen, ::testing::IsEmpty()) << "a session bus was launched while the window stood";
  EXPECT_FALSE(fs::exists(home / ".dbus")) << "a session bus was launched for the display";
  std::vector<pid_t> left = descendants_running(bus_programs);
  left.insert(left.end(), seen.begin(), seen.end());
  for (pid_t pid : left) ::kill(pid, SIGKILL);
  for (pid_t pid : left) (void)::waitpid(pid, nullptr, 0);
}

// A session bus that takes connections and never answers, found in the runtime folder or named
// by the address: Qt's accessibility bridge would wait for it on the UI thread during the first
// draw, for more than a minute. The window is drawn and answers a quit at once, and the log says
// once why the run goes without a bus.
TEST(ProgramDesktopBus, ABusThatNeverAnswersHoldsNeitherTheStartNorTheWindow) {
  for (bool by_address : {false, true}) {
    SCOPED_TRACE(by_address ? "named by the address" : "in the runtime folder");
    ulvo_test::VirtualDisplay display;
    Machine machine;
    const fs::path socket = machine.dir / "bus";
    const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un place{};
    place.sun_family = AF_UNIX;
    std::snprintf(place.sun_path, sizeof(place.sun_path), "%s", socket.c_str());
    ASSERT_EQ(::bind(silent, reinterpret_cast<const sockaddr*>(&place), sizeof(place)), 0);
    ASSERT_EQ(::listen(silent, 16), 0);
    if (by_address) machine.env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket.string());
    const auto began = Clock::now();
    auto child = start_on_display(display, machine);
    ASSERT_TRUE(child);
    const auto drawn = Clock::now() - began;
    // The first frame and the ones after it: a quit by signal is read by the UI thread.
    ASSERT_EQ(::kill(child->pid(), SIGTERM), 0);
    const auto ended = wait_for_end(*child);
    ::close(silent);
    ASSERT_TRUE(ended) << "the program did not end: " << machine.log();
    EXPECT_TRUE(ended->success()) << ended->describe();
    EXPECT_LT(drawn, std::chrono::seconds(10)) << "the first frame came late";
    EXPECT_LT(Clock::now() - began, std::chrono::seconds(20)) << "the quit waited";
    EXPECT_EQ(count(machine.log(), "session bus: it took the connection and did not answer in 500 ms"), 1u)
        << machine.log();
    std::printf("a silent bus %s: first frame after %lld ms\n", by_address ? "by address" : "in the runtime folder",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(drawn).count()));
  }
}

TEST(ProgramArguments, WordsThatQtWouldTakeAsItsOptionsAreOnlyPathsToOpen) {
  Machine machine;
  // Given to Qt, "-platform" would stop the start-up: there is no such platform plugin.
  auto out = run_program(ULVO_TREE_PROGRAM, {"-platform", "no-such-platform", "-reverse"}, {{"ULVO_SMOKE", "1"}});
  ASSERT_TRUE(out.status.success()) << out.status.describe() << ": " << out.err;
  EXPECT_THAT(out.out, HasSubstr("ready UlvoTree"));
  EXPECT_THAT(out.err, Not(HasSubstr("no-such-platform")));
}

}  // namespace

// The quit hook of the restart test starts the running executable in the installer mode, as it
// starts the program: this executable answers those arguments as the program's start does.
int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
  if (auto [installer, code] = updates::run_update_installer(ulvo_platform::apps::App::UlvoTree, arguments); installer)
    return code;
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
