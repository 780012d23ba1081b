#pragma once
// The desktop of tests: a clipboard in memory, prompts that wait until the test answers them,
// and a record of every prompt and every URL or folder the app asked to open.
//
//   auto fake = install_fake_desktop(app);
//   auto task = prompt_for_new_path(app, "/home/u/Documents", "report.txt");
//   fake->answer_new_path(std::optional<std::string>("/home/u/Documents/report.txt"));
//   test_app.run_until_idle();

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libs/ulvo-gui/desktop.h"

namespace ulvo_gui::testing {

class FakeDesktop final : public Desktop {
 public:
  struct Prompt {
    enum class Kind { Paths, NewPath };
    Kind kind = Kind::Paths;
    PathPromptOptions paths;       // Paths
    std::string start_folder;      // NewPath
    std::string suggested_name;    // NewPath
  };

  std::optional<std::string> read_clipboard_text() override { return clipboard_; }
  void write_clipboard_text(std::string text) override { clipboard_ = std::move(text); }
  bool clipboard_has_text() override { return clipboard_.has_value(); }

  Task<PathsAnswer> prompt_for_paths(PathPromptOptions options, ForegroundExecutor foreground) override;
  Task<NewPathAnswer> prompt_for_new_path(std::string start_folder, std::string suggested_name,
                                         ForegroundExecutor foreground) override;
  void open_url(std::string url) override { opened_urls_.push_back(std::move(url)); }
  void open_folder(std::string path) override { opened_folders_.push_back(std::move(path)); }

  // Every prompt asked for, in order.
  const std::vector<Prompt>& prompts() const { return prompts_; }
  const std::vector<std::string>& opened_urls() const { return opened_urls_; }
  const std::vector<std::string>& opened_folders() const { return opened_folders_; }

  // Answers the oldest prompt of that kind still open; false when none is.
  bool answer_paths(PathsAnswer answer);
  bool answer_new_path(NewPathAnswer answer);
  std::size_t open_prompts() const { return paths_waiting_.size() + new_path_waiting_.size(); }

 private:
  std::optional<std::string> clipboard_;
  std::vector<Prompt> prompts_;
  std::vector<std::string> opened_urls_, opened_folders_;
  std::deque<ulvo_base::OneshotSender<PathsAnswer>> paths_waiting_;
  std::deque<ulvo_base::OneshotSender<NewPathAnswer>> new_path_waiting_;
};

// Makes a fake desktop the app's desktop.
std::shared_ptr<FakeDesktop> install_fake_desktop(App& app);

}  // namespace ulvo_gui::testing
