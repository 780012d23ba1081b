/*
 * Checks how file paths reach the application: first the conversion between paths and file URLs,
 * then the fixture's full route over real channels and a test window. Paths queued before the
 * window exists come back from `launch_files`; later ones arrive as door requests or system URLs
 * and pass through the hand-over loop to the `on_open` handler, which gathers them in `opened`.
 * The fixture sets this up in a fixed order: install, open the window, take the launch paths, set
 * the handler, start the loop.
 */
#include "libs/ulvo-ui/opening.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/testing/window_harness.h"
#include "libs/ulvo-gui/view.h"
#include "tests/support/log_capture.h"

namespace ulvo_ui::opening {
namespace {

using ::testing::ElementsAre;
using Paths = std::vector<std::string>;

TEST(FileUrlPathTest, OnlyLocalFileUrlsGiveTheirDecodedPath) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"file:///home/u/a%20b.txt", "/home/u/a b.txt"},
      {"file://localhost/tmp/x", "/tmp/x"},
      {"file://localhost/tmp/a%20b", "/tmp/a b"},
      {"file:///a%2Fb", "/a/b"},
      {"file:///a%2fb?x#y", "/a/b?x#y"},
      {"file:///%E4%B8%AD", "/中"},
      {"file://server/share/x", std::nullopt},
      {"FILE:///x", std::nullopt},
      {"file://", std::nullopt},
      {"file://localhost", std::nullopt},
      {"file://localhostx/y", std::nullopt},
      {"file:///a%2", std::nullopt},
      {"file:///a%", std::nullopt},
      {"file:///a%zz", std::nullopt},
      {"file:///etc/passwd%00.txt", std::nullopt},
      {"file:///%00", std::nullopt},
      {"https://example.com/a", std::nullopt},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(file_url_path(url), path) << url;
  // Escapes are decoded to bytes, valid UTF-8 or not.
  EXPECT_EQ(file_url_path("file:///%ff"), std::string("/\xff"));
}

TEST(FileUrlTest, EscapesAllButThePathsPlainCharactersAndReadsBack) {
  // The percent sign is itself escaped, or "100%#" would not read back: it becomes "100%25%23".
  // Bytes outside ASCII are escaped one at a time, with upper-case digits.
  const std::pair<std::string, std::string_view> cases[] = {
      {"/home/u/a b.txt", "file:///home/u/a%20b.txt"},
      {"/w/100%#?.md", "file:///w/100%25%23%3F.md"},
      {"/中", "file:///%E4%B8%AD"},
      {"/a-b_c.d~e/F9", "file:///a-b_c.d~e/F9"},
      {std::string("/\xff\x01"), "file:///%FF%01"},
  };
  for (const auto& [path, url] : cases) {
    EXPECT_EQ(file_url(path), url) << path;
    EXPECT_EQ(file_url_path(file_url(path)), path) << path;
  }
}

// The smallest view that can fill a window; these tests look at the window's life and not at its
// content.
struct Blank {
  ulvo_gui::AnyElement render(ulvo_gui::Window&, ulvo_gui::Context<Blank>&) { return ulvo_gui::into_any(ulvo_gui::div()); }
};

class OpeningTest : public ::testing::Test {
 protected:
  OpeningTest() {
    // The two paths sent below wait in this channel before anything reads it, as launch arguments
    // do.
    auto [sender, receiver] = ulvo_base::unbounded_channel<std::string>();
    auto [request_sender, requests] = ulvo_base::unbounded_channel<DoorRequest>();
    (void)sender.send("/launch/a");
    (void)sender.send("/launch/b");
    door_requests = std::make_shared<ulvo_base::Sender<DoorRequest>>(std::move(request_sender));
    // Both receiving ends go into the app here. What comes back, the request receiver and a path
    // sender, is kept for the loop started further down.
    auto [loop_requests, loop_sender] =
        install_opening(DoorHandle{std::move(requests), std::move(sender), std::move(receiver)}, harness.app());
    window = &harness.open([](ulvo_gui::Window&, ulvo_gui::App& cx) { return ulvo_gui::AnyView(cx.new_entity<Blank>(Blank{})); });
    // This has to come before `on_open`, which takes the receiver for good; the reverse order ends
    // the process, as the last fixture test shows.
    launched = launch_files(harness.app());
    on_open(harness.app(), [this](std::string path, ulvo_gui::App&) { opened.push_back(std::move(path)); });
    // `loop_sender` is still needed for this call, so it is moved into `system_sender` only
    // afterwards.
    spawn_hand_over_loop(std::move(loop_requests), loop_sender, window->id(), harness.app());
    system_sender = std::make_shared<PathSender>(std::move(loop_sender));
  }

  // A later copy hands its paths over from a door caller's thread; the UI runs meanwhile.
  bool hand_over(Paths paths) {
    // The callback waits for the UI's answer, so it runs on a second thread while this one keeps
    // the harness going. Called directly, it would block the very thread that has to answer.
    auto taken = std::async(std::launch::async, [this, paths] { return hand_over_callback(*door_requests, paths); });
    while (taken.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) harness.run_until_idle();
    // The answer can arrive before the handler has seen the paths, so one more run delivers them
    // before a test reads `opened`.
    harness.run_until_idle();
    return taken.get();
  }

  ulvo_gui::testing::WindowHarness harness;
  // Points to the window opened by the harness, which owns it.
  ulvo_gui::Window* window = nullptr;
  std::shared_ptr<ulvo_base::Sender<DoorRequest>> door_requests;
  std::shared_ptr<PathSender> system_sender;
  Paths launched;
  Paths opened;
};

TEST_F(OpeningTest, LaunchPathsComeWithTheWindowAndHandOversThroughTheHandler) {
  EXPECT_THAT(launched, ElementsAre("/launch/a", "/launch/b"));
  // Running to idle first shows that the launch paths are not delivered a second time through the
  // handler.
  harness.run_until_idle();
  EXPECT_TRUE(opened.empty());

  EXPECT_TRUE(hand_over({"/later/c", "/later/d"}));
  // Two paths in one hand-over raise the window once, not once for each path.
  EXPECT_EQ(ulvo_gui::window_activations(harness.app(), window->id()), 1u);
  EXPECT_EQ(harness.test_app().activations(), 1u);
  EXPECT_THAT(opened, ElementsAre("/later/c", "/later/d"));
}

TEST_F(OpeningTest, AHandOverAfterTheMainWindowClosedIsRefused) {
  // The close has to be carried out before the hand-over starts, so that the loop finds no window
  // under the id it was given.
  window->close();
  harness.run_until_idle();
  ulvo_test::LogCapture log;
  EXPECT_FALSE(hand_over({"/later/c"}));
  EXPECT_TRUE(opened.empty());
  EXPECT_THAT(log.messages(kLogTarget),
              ElementsAre("run: the main window is gone, so a hand-over is refused: window not found"));
}

TEST_F(OpeningTest, TheDesktopsFileUrlsAreQueuedAndOthersSkipped) {
  ulvo_test::LogCapture log;
  // The call logs one request line however many URLs it carries. The web address and the URL with
  // a zero byte then add one ignored line apiece, so three URLs give three lines but a single
  // path.
  on_system_open(*system_sender, {"file:///tmp/a%20b", "https://example.com/x", "file:///tmp/a%00b"});
  harness.run_until_idle();
  EXPECT_THAT(opened, ElementsAre("/tmp/a b"));
  EXPECT_THAT(log.messages(kLogTarget), ElementsAre("run: the system asks to open a file", "run: not a file URL, ignored",
                                                    "run: not a file URL, ignored"));
}

TEST_F(OpeningTest, TheReceiverIsTakenOnce) {
  // The fixture has already called `on_open`, so this is the second call. A death test runs its
  // statement in a child process, which leaves the app intact for the next check.
  EXPECT_DEATH(on_open(harness.app(), [](std::string, ulvo_gui::App&) {}), "on_open runs once per app");
  EXPECT_DEATH(launch_files(harness.app()), "launch_files comes before on_open");
}

TEST(HandOverCallbackTest, AUiThatIsGoneTakesNothing) {
  // The receiver is moved into an inner scope and destroyed there, so the request below has no
  // reader.
  auto [sender, receiver] = ulvo_base::unbounded_channel<DoorRequest>();
  { auto gone = std::move(receiver); }
  EXPECT_FALSE(hand_over_callback(sender, {"/x"}, std::chrono::milliseconds(10)));
}

}  // namespace
}  // namespace ulvo_ui::opening
