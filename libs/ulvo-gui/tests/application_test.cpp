#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <thread>
#include <vector>

#include "libs/ulvo-gui/application.h"

namespace ulvo_gui {
namespace {

// The program's path: Qt's event loop drives posted work, timers and background results.
TEST(ApplicationTest, TasksRunOnQtsLoopUntilQuit) {
  int argc = 1;
  char name[] = "ulvo_gui_tests";
  char* argv[] = {name, nullptr};
  Application application(argc, argv, [](const std::string& reason) { FAIL() << "no platform: " << reason; });
  std::vector<std::string> steps;
  auto hook = application.app().on_quit([&](App&) { steps.push_back("quit hook"); });

  int code = application.run([&](App& app) {
    steps.push_back("launched");
    app.spawn([&steps, ui = std::this_thread::get_id()](AsyncApp cx) -> Task<> {
      auto job = [] { return std::this_thread::get_id(); };
      auto job_thread = co_await cx.background().spawn(job);
      if (job_thread != ui && std::this_thread::get_id() == ui) steps.push_back("background result on the ui thread");
      Instant before = cx.app().now();
      co_await cx.foreground().timer(std::chrono::milliseconds(5));
      if (cx.app().now() - before >= std::chrono::milliseconds(5)) steps.push_back("timer");
      cx.app().quit();
    }).detach();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(steps, (std::vector<std::string>{"launched", "background result on the ui thread", "timer",
                                             "quit hook"}));
}

// A termination signal comes to the loop as a call, not as the end of the process: each of the
// three, raised while the loop runs, is told by name, and the last one quits.
TEST(ApplicationTest, TerminationSignalsComeToTheLoopByName) {
  int argc = 1;
  char name[] = "ulvo_gui_tests";
  char* argv[] = {name, nullptr};
  Application application(argc, argv, [](const std::string& reason) { FAIL() << "no platform: " << reason; });
  std::vector<std::string> told;
  application.on_termination_signals([&](App& app, std::string_view signal) {
    told.emplace_back(signal);
    if (told.size() == 3) app.quit();
  });
  int code = application.run([](App&) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::raise(signal);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(told, (std::vector<std::string>{"SIGTERM", "SIGHUP", "SIGINT"}));
}

}  // namespace
}  // namespace ulvo_gui
