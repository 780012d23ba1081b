#pragma once
// `EditorTabs`: the strip of open documents above an editor area. One tab per item, with an
// optional icon, a title cut with "…" and a close button (an unpin button on a pinned tab, a
// dot in its place on a modified one until the tab is hovered); a preview tab shows its title in
// italics and is kept by a double click. A button at the strip's end lists every tab. The strip
// never changes its items: each action reaches the owner through a callback with the tab's key
// (a reorder by dragging with two indexes), and the owner draws the strip anew.
//
//   EditorTabs("editor-tabs").items(open_files).selected(current)
//       .on_select(show).on_close(close).on_move([](std::size_t from, std::size_t to, Window&, App&) { … })

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/src/component.h"
#include "components/src/primitives/icon.h"
#include "libs/ulvo-gui/entity.h"

namespace ulvo_components::navigation::editor_tabs {

using primitives::icon::IconName;

struct EditorTab {
  std::string key;  // the tab's identity, handed to every callback
  std::string title;
  IconName icon = IconName::None;
  bool dirty = false;    // modified: a dot in the close slot
  bool pinned = false;   // an unpin button instead of the close button
  bool preview = false;  // italic title; a double click keeps the tab
};

// A tab being dragged: which strip it left (the identity of the strip's "drag" state) and where.
struct EditorTabDrag {
  ulvo_gui::EntityId strip = 0;
  std::size_t index = 0;
};

using KeyFn = std::function<void(const std::string&, ulvo_gui::Window&, ulvo_gui::App&)>;
using MoveFn = std::function<void(std::size_t, std::size_t, ulvo_gui::Window&, ulvo_gui::App&)>;

class EditorTabs : public component::Component<EditorTabs> {
 public:
  explicit EditorTabs(ulvo_gui::ElementId id) : id_(id) {}

  EditorTabs items(std::vector<EditorTab> items) && { return set(items_, std::move(items)); }
  // May match no tab: then none is highlighted.
  EditorTabs selected(std::optional<std::string> key) && { return set(selected_, std::move(key)); }
  EditorTabs on_select(KeyFn fn) && { return set(on_select_, share(std::move(fn))); }
  EditorTabs on_close(KeyFn fn) && { return set(on_close_, share(std::move(fn))); }
  EditorTabs on_unpin(KeyFn fn) && { return set(on_unpin_, share(std::move(fn))); }
  EditorTabs on_keep(KeyFn fn) && { return set(on_keep_, share(std::move(fn))); }
  // Without it tabs cannot be dragged.
  EditorTabs on_move(MoveFn fn) && { return set(on_move_, std::make_shared<const MoveFn>(std::move(fn))); }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  using KeyCallback = std::shared_ptr<const KeyFn>;
  static KeyCallback share(KeyFn fn) { return std::make_shared<const KeyFn>(std::move(fn)); }
  ulvo_gui::AnyElement render_tab(std::size_t index, bool selected, ulvo_gui::EntityId strip, ulvo_gui::Window& window,
                                  ulvo_gui::App& app) const;

  std::vector<EditorTab> items_;
  ulvo_gui::ElementId id_;
  std::optional<std::string> selected_;
  KeyCallback on_select_, on_close_, on_unpin_, on_keep_;
  std::shared_ptr<const MoveFn> on_move_;

  friend std::vector<ulvo_gui::AnyElement> collect_editor_tab_items(const EditorTabs& tabs, std::optional<std::size_t> selected,
                                                                    ulvo_gui::EntityId strip, ulvo_gui::Window& window,
                                                                    ulvo_gui::App& app);
};

// The strip's tab elements in item order, counted from 0.
std::vector<ulvo_gui::AnyElement> collect_editor_tab_items(const EditorTabs& tabs, std::optional<std::size_t> selected,
                                                           ulvo_gui::EntityId strip, ulvo_gui::Window& window,
                                                           ulvo_gui::App& app);

}  // namespace ulvo_components::navigation::editor_tabs
