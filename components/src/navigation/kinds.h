#pragma once
// `CommandPalette`: the palette of commands that the suite shell opens over a window. Built on
// every frame while it is open, from groups of commands, the ids of recently run commands and two
// handlers, it turns what is typed into its query field into ranked, highlighted rows: with an
// empty query the recent commands and then every group, with a query the commands whose label
// holds it as a case-insensitive subsequence, best first. It draws over a scrim, near the top
// of the window, with focus in its query field until it is dismissed.
//
//   CommandPalette("command-palette", close)
//       .group("File", std::vector<PaletteCommand>{{"office::Open", "Open…", "secondary-o"}})
//       .recent(recent_ids)
//       .on_pick([](const std::string& id, Window& window, App& app) { … })

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/src/component.h"
#include "components/src/navigation/palette.h"
#include "components/src/overlays/dialog.h"

namespace ulvo_components::navigation::palette::kinds {

struct PaletteCommand {
  std::string id;     // what a pick reports and what `recent` names
  std::string label;  // matched and shown
  std::optional<std::string> keys;  // a key-binding text, shown as key caps
  IconName icon = IconName::None;
};

struct PaletteGroup {
  std::string title;
  std::vector<PaletteCommand> commands;
};

// One command as ranked for the query, with the ranges its label matched in.
struct RankedCommand {
  const PaletteCommand* command = nullptr;
  FuzzyMatch match;
};
struct RankedSection {
  std::string title;
  std::vector<RankedCommand> commands;
};

// The sections the palette shows for `query`: with an empty query the recent commands (ids that
// no command has are logged and skipped) and then every group, else the groups' matches, ranked.
// Sections without rows are left out. `palette` names the palette in the log.
std::vector<RankedSection> rank_commands(const std::vector<PaletteGroup>& groups, const std::vector<std::string>& recent,
                                         std::string_view query, ulvo_gui::ElementId palette, const ulvo_gui::App& app);

// The label with the matched ranges in the accent colour and weight 600.
ulvo_gui::AnyElement highlighted_label(std::string label, const std::vector<ByteRange>& ranges, const ulvo_gui::App& app);

// The palette's overlay: focus taken from what had it (and put into the query field), the view
// on a scrim, with Tab kept inside; dismissing hands focus back first.
ulvo_gui::AnyElement focus_takeover_layer(PaletteView view, ulvo_gui::Window& window, ulvo_gui::App& app);

class CommandPalette;
// The palette's elements for this frame: the query field kept under (id, "query"), the ranked
// rows, the overlay.
ulvo_gui::AnyElement render_command_palette(CommandPalette& palette, ulvo_gui::Window& window, ulvo_gui::App& app);

class CommandPalette : public component::Component<CommandPalette> {
 public:
  template <class F>
  CommandPalette(ulvo_gui::ElementId id, F on_dismiss)
      : id_(id), on_dismiss_(overlays::dialog::shared_callback(std::move(on_dismiss))) {}

  template <class Commands>
  CommandPalette group(std::string title, Commands commands) && {
    PaletteGroup added{std::move(title), {}};
    for (auto& command : commands) added.commands.push_back(PaletteCommand(std::move(command)));
    groups_.push_back(std::move(added));
    return std::move(*this);
  }
  // The ids of recently run commands, most recent first; replaces the earlier list.
  template <class Ids>
  CommandPalette recent(Ids ids) && {
    recent_.clear();
    for (auto& id : ids) recent_.push_back(std::string(std::move(id)));
    return std::move(*this);
  }
  // `handler(command id, window, app)` runs after the palette was dismissed by a pick.
  template <class F>
  CommandPalette on_pick(F handler) && {
    on_pick_ = std::make_shared<const std::function<void(const std::string&, ulvo_gui::Window&, ulvo_gui::App&)>>(
        std::move(handler));
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  friend ulvo_gui::AnyElement render_command_palette(CommandPalette& palette, ulvo_gui::Window& window,
                                                     ulvo_gui::App& app);

  std::vector<PaletteGroup> groups_;
  std::vector<std::string> recent_;
  ulvo_gui::ElementId id_;
  Callback on_dismiss_;
  PickHandler on_pick_;
};

}  // namespace ulvo_components::navigation::palette::kinds
