#pragma once
// The desktop's services to the app: the plain-text clipboard, the folder, file and save
// prompts, opening a URL or a folder with the desktop's programs, and the desktop's requests to
// open URLs in the app. The app asks through these functions; behind them is one `Desktop`
// (Qt's clipboard, file dialogs and desktop services in the program, `testing::FakeDesktop` in
// tests, which records what was asked and lets the test answer).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/executor.h"
#include "libs/ulvo-gui/subscription.h"
#include "libs/ulvo-gui/task.h"

namespace ulvo_gui {

class App;

struct PathPromptOptions {
  bool files = true;
  bool directories = false;
  bool multiple = false;
  std::optional<std::string> prompt;  // the text of the accepting button
  std::string start_folder;           // empty: the desktop's choice
};

// The chosen paths; nothing when the user cancelled; an error when no prompt could be shown.
using PathsAnswer = ulvo_base::Result<std::optional<std::vector<std::string>>>;
using NewPathAnswer = ulvo_base::Result<std::optional<std::string>>;

class Desktop {
 public:
  virtual ~Desktop() = default;

  virtual std::optional<std::string> read_clipboard_text() = 0;
  virtual void write_clipboard_text(std::string text) = 0;
  virtual bool clipboard_has_text() = 0;

  // Prompts resume their task on the UI thread of `foreground` once the user answered.
  virtual Task<PathsAnswer> prompt_for_paths(PathPromptOptions options, ForegroundExecutor foreground) = 0;
  // A save-style prompt for a path that need not exist yet.
  virtual Task<NewPathAnswer> prompt_for_new_path(std::string start_folder, std::string suggested_name,
                                                 ForegroundExecutor foreground) = 0;

  // Hands `url` to the desktop's program for it (a browser, a mail program).
  virtual void open_url(std::string url) = 0;
  // Shows `path`, a folder, in the desktop's file manager.
  virtual void open_folder(std::string path) = 0;
};

// The app's desktop (Qt's unless one was set).
Desktop& desktop(App& app);
void set_desktop(App& app, std::shared_ptr<Desktop> desktop);

std::optional<std::string> read_clipboard_text(App& app);
void write_clipboard_text(App& app, std::string text);
bool clipboard_has_text(App& app);
Task<PathsAnswer> prompt_for_paths(App& app, PathPromptOptions options);
Task<NewPathAnswer> prompt_for_new_path(App& app, std::string start_folder, std::string suggested_name);
void open_url(App& app, std::string url);
void open_folder(App& app, std::string path);

// `handler(urls, app)` for each request of the desktop to open URLs (files handed to the
// running program, as "file://" URLs with their percent escapes); the latest handler set gets
// them.
void on_open_urls(App& app, std::function<void(std::vector<std::string>, App&)> handler);
// Delivers a request to the handler (the platform calls this; requests before there is a handler
// are kept for it).
void deliver_open_urls(App& app, std::vector<std::string> urls);

}  // namespace ulvo_gui
