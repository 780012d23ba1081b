#pragma once
// The suite's own actions, shared by every suite application: the `office` file commands,
// quitting, settings, the update check and the command palette, and the `apps` actions that start
// a sibling application. Their key bindings, the table of file commands with the rule that refuses
// some of them without an open document, the dispatch of a file command by id, and quitting.
//
//   declare_office_actions();            // before the framework's app is made
//   bind_office_keys(app);
//   auto reason = command_block_reason("file.save", false, app);   // "No open document"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "libs/ulvo-gui/action.h"
#include "libs/ulvo-gui/subscription.h"

namespace ulvo_gui {
class App;
class Window;
}  // namespace ulvo_gui

#define ULVO_UI_ACTION(Type, full_name)                        \
  struct Type final : ::ulvo_gui::PlainAction<Type> {          \
    static constexpr std::string_view action_name = full_name; \
  }

namespace ulvo_ui::office {
ULVO_UI_ACTION(New, "office::New");
ULVO_UI_ACTION(Open, "office::Open");
ULVO_UI_ACTION(Save, "office::Save");
ULVO_UI_ACTION(SaveAs, "office::SaveAs");
ULVO_UI_ACTION(Rename, "office::Rename");
ULVO_UI_ACTION(Export, "office::Export");
ULVO_UI_ACTION(Print, "office::Print");
ULVO_UI_ACTION(CloseTab, "office::CloseTab");
ULVO_UI_ACTION(ToggleCommandPalette, "office::ToggleCommandPalette");
ULVO_UI_ACTION(Quit, "office::Quit");
ULVO_UI_ACTION(OpenSettings, "office::OpenSettings");
ULVO_UI_ACTION(CheckForUpdates, "office::CheckForUpdates");
}  // namespace ulvo_ui::office

namespace ulvo_ui::apps {
ULVO_UI_ACTION(OpenUlvoDoc, "apps::OpenUlvoDoc");
ULVO_UI_ACTION(OpenUlvoTable, "apps::OpenUlvoTable");
ULVO_UI_ACTION(OpenUlvoShow, "apps::OpenUlvoShow");
ULVO_UI_ACTION(OpenUlvoPdf, "apps::OpenUlvoPdf");
ULVO_UI_ACTION(OpenUlvoMail, "apps::OpenUlvoMail");
ULVO_UI_ACTION(OpenUlvoTree, "apps::OpenUlvoTree");
ULVO_UI_ACTION(OpenUlvoMark, "apps::OpenUlvoMark");
ULVO_UI_ACTION(OpenUlvoAgent, "apps::OpenUlvoAgent");
}  // namespace ulvo_ui::apps

namespace ulvo_ui::commands {

inline constexpr std::string_view kLogTarget = "ulvo_ui::commands";

// One file command: its id ("file.new"), its keystroke, the action that runs it, and the text key
// of the reason it is refused without an open document (none: never refused).
struct FileCommand {
  std::string_view id;
  std::string_view key;
  std::unique_ptr<ulvo_gui::Action> (*action)();
  std::optional<std::string_view> blocked_key;
};

// The seven file commands, in menu order.
std::span<const FileCommand> file_commands();
// The row with exactly this id, or none.
const FileCommand* find_file_command(std::string_view id);

// The 20 suite actions' declarations, and their entry into the framework's list of declared
// actions (once; before the framework's app is made, whose registry is filled from the list).
std::span<const ulvo_gui::ActionDeclaration> office_action_declarations();
void declare_office_actions();

// The eleven suite key bindings: the file commands, closing a tab and the palette in the `office`
// context; quitting and the settings in every context.
void bind_office_keys(ulvo_gui::App& app);

// The callback an application installs to decide itself whether and when to quit.
struct QuitHook {
  std::shared_ptr<std::function<void(ulvo_gui::App&)>> callback;
};

// The listener of `office::Quit`, kept for the life of the app.
void on_quit_action(ulvo_gui::App& app);
// The quit hook's callback when one is installed, else the framework's quit.
void quit_app(ulvo_gui::App& app);

// Why the command is refused now, in the active locale; none when it may run (a document is
// open, the command is never refused, or the id is no command).
std::optional<std::string> command_block_reason(std::string_view id, bool has_document, ulvo_gui::App& app);

// Dispatches the command's action in the window, as its key would; an unknown id is logged.
void dispatch_file_command(std::string_view id, ulvo_gui::Window& window, ulvo_gui::App& app);

}  // namespace ulvo_ui::commands
