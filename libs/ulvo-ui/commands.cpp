/*
 * Ties the suite's actions to ids, keystrokes and declarations. The file command table serves both
 * command_block_reason and dispatch_file_command, which find their row through find_file_command.
 * Dispatching does not ask whether the command is blocked; that is a separate question for the
 * caller. Declarations go into the framework's global list, while key bindings and the quit
 * listener are set on a given App.
 */
#include "libs/ulvo-ui/commands.h"

#include <array>

#include "components/src/i18n.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/dispatch.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/keymap.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_ui::commands {

namespace {

// Gives every action type the same plain function signature, so the table can store a pointer and
// make a fresh action for each dispatch.
template <class A>
std::unique_ptr<ulvo_gui::Action> make_action() {
  return std::make_unique<A>();
}

template <class A>
ulvo_gui::ActionDeclaration entry() {
  return {A::action_name, typeid(A), &A::build};
}

// A text key, not a text: both catalogues must contain it.
constexpr std::string_view kNoDocument = "command.blocked.no_document";

// New and Open have no blocked key because they work without a document. The keystrokes are
// repeated in bind_office_keys, so change both together.
const std::array<FileCommand, 7> kFileCommands{{
    {"file.new", "secondary-n", &make_action<office::New>, std::nullopt},
    {"file.open", "secondary-o", &make_action<office::Open>, std::nullopt},
    {"file.save", "secondary-s", &make_action<office::Save>, kNoDocument},
    {"file.save_as", "secondary-shift-s", &make_action<office::SaveAs>, kNoDocument},
    {"file.rename", "f2", &make_action<office::Rename>, kNoDocument},
    {"file.export", "secondary-e", &make_action<office::Export>, kNoDocument},
    {"file.print", "secondary-p", &make_action<office::Print>, kNoDocument},
}};

}  // namespace

std::span<const FileCommand> file_commands() { return kFileCommands; }

// Matches the id exactly, so "File.save" finds nothing. The pointer leads into the static table
// and stays valid.
const FileCommand* find_file_command(std::string_view id) {
  for (const auto& command : kFileCommands) {
    if (command.id == id) return &command;
  }
  return nullptr;
}

std::span<const ulvo_gui::ActionDeclaration> office_action_declarations() {
  // Built on the first call and kept, so the returned span does not dangle.
  static const std::array<ulvo_gui::ActionDeclaration, 20> table{{
      entry<office::New>(),
      entry<office::Open>(),
      entry<office::Save>(),
      entry<office::SaveAs>(),
      entry<office::Rename>(),
      entry<office::Export>(),
      entry<office::Print>(),
      entry<office::CloseTab>(),
      entry<office::ToggleCommandPalette>(),
      entry<office::Quit>(),
      entry<office::OpenSettings>(),
      entry<office::CheckForUpdates>(),
      entry<apps::OpenUlvoDoc>(),
      entry<apps::OpenUlvoTable>(),
      entry<apps::OpenUlvoShow>(),
      entry<apps::OpenUlvoPdf>(),
      entry<apps::OpenUlvoMail>(),
      entry<apps::OpenUlvoTree>(),
      entry<apps::OpenUlvoMark>(),
      entry<apps::OpenUlvoAgent>(),
  }};
  return table;
}

void declare_office_actions() {
  // The initialiser of a local static runs once, even with concurrent callers, so a repeated call
  // adds no duplicate declarations.
  static const bool declared = [] {
    auto& list = ulvo_gui::declared_actions();
    for (const auto& declaration : office_action_declarations()) list.push_back(declaration);
    return true;
  }();
  (void)declared;
}

void bind_office_keys(ulvo_gui::App& app) {
  using ulvo_gui::KeyBinding;
  std::vector<KeyBinding> bindings;
  bindings.emplace_back("secondary-p", office::Print{}, "office");
  bindings.emplace_back("secondary-n", office::New{}, "office");
  bindings.emplace_back("secondary-o", office::Open{}, "office");
  bindings.emplace_back("secondary-s", office::Save{}, "office");
  bindings.emplace_back("secondary-shift-s", office::SaveAs{}, "office");
  bindings.emplace_back("f2", office::Rename{}, "office");
  bindings.emplace_back("secondary-e", office::Export{}, "office");
  bindings.emplace_back("secondary-w", office::CloseTab{}, "office");
  bindings.emplace_back("secondary-shift-p", office::ToggleCommandPalette{}, "office");
  // Without a context argument this binding and the next are not tied to "office".
  bindings.emplace_back("secondary-q", office::Quit{});
  bindings.emplace_back("secondary-,", office::OpenSettings{});
  app.bind_keys(std::move(bindings));
}

void on_quit_action(ulvo_gui::App& app) {
  ulvo_gui::on_global_action<office::Quit>(app, [](const office::Quit&, ulvo_gui::App& cx, ulvo_gui::Propagation&) {
    quit_app(cx);
  }).detach();
}

void quit_app(ulvo_gui::App& app) {
  if (app.has_global<QuitHook>() && app.global<QuitHook>().callback) {
    // A reference of its own: the hook may replace the global while it runs.
    auto callback = app.global<QuitHook>().callback;
    (*callback)(app);
    // The hook replaces the framework's quit: if it decides to stay open, nothing further happens.
    return;
  }
  app.quit();
}

std::optional<std::string> command_block_reason(std::string_view id, bool has_document, ulvo_gui::App& app) {
  const FileCommand* command = find_file_command(id);
  // The null test comes first because blocked_key is read through the pointer. Without a document,
  // "file.new" passes for lack of a key, while "file.save" goes on to the lookup.
  if (!command || has_document || !command->blocked_key) return std::nullopt;
  return ulvo_components::i18n::i18n_lookup(app.global<ulvo_components::i18n::I18n>(), *command->blocked_key);
}

void dispatch_file_command(std::string_view id, ulvo_gui::Window& window, ulvo_gui::App&) {
  const FileCommand* command = find_file_command(id);
  if (!command) {
    ulvo_base::log::warn(kLogTarget, "commands: {} is not a command", id);
    return;
  }
  // The action is owned here and is destroyed when this function returns; the dispatch only
  // receives a reference.
  auto action = command->action();
  ulvo_gui::dispatch_action(window, *action);
}

}  // namespace ulvo_ui::commands
