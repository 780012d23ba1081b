#include "components/src/primitives/focus.h"

#include <algorithm>
#include <vector>

#include "components/src/actions.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::primitives::focus {

using ulvo_gui::App;
using ulvo_gui::Bounds;
using ulvo_gui::Entity;
using ulvo_gui::FocusHandle;
using ulvo_gui::Window;

namespace {

constexpr std::string_view kTarget = "ulvo_components::primitives::focus";

struct TakeoverEntry {
  ulvo_gui::WeakEntity<Takeover> takeover;  // does not keep the overlay alive
  std::optional<FocusHandle> previous;
  ulvo_gui::WindowId window = 0;
  FocusHandle focus;
};

// The overlays holding focus, in the order they took it (newest last), across windows.
struct TakeoverStack {
  std::vector<TakeoverEntry> entries;
};

// Whether an overlay of the stack still stands. Focus-lost listeners run as a frame ends, before
// the keyed state that frame did not ask for is dropped: an overlay of this window that did not
// render in it is gone already, though its entity lives on until the frame's end.
bool standing(const TakeoverEntry& entry, Window& window, App& app) {
  auto takeover = entry.takeover.upgrade();
  if (!takeover) return false;
  return entry.window != window.id() || takeover.read(app).rendered_frame == window.frame_count();
}

// Where focus goes back to when overlays of `window` vanished without handing it back: what the
// earliest of a chain of them had taken it from. Consumes the stack entries of vanished overlays.
std::optional<FocusHandle> restore_target(Window& window, App& app) {
  std::vector<TakeoverEntry> vanished;
  app.update_default_global<TakeoverStack>([&](TakeoverStack& stack, App&) {
    std::vector<TakeoverEntry> live;
    for (TakeoverEntry& entry : stack.entries) {
      if (standing(entry, window, app)) live.push_back(std::move(entry));
      else if (entry.window == window.id()) vanished.push_back(std::move(entry));
    }
    stack.entries = std::move(live);
  });
  if (vanished.empty()) return std::nullopt;
  std::optional<FocusHandle> candidate = vanished.back().previous;
  // Each step goes to an overlay that took focus earlier; the bound only guards odd chains.
  for (std::size_t steps = 0; candidate && steps < vanished.size(); ++steps) {
    auto earlier = std::find_if(vanished.begin(), vanished.end(),
                                [&](const TakeoverEntry& entry) { return entry.focus == *candidate; });
    if (earlier == vanished.end()) break;
    candidate = earlier->previous;
  }
  return candidate;
}

void repair_lost_focus(const FocusHandle& root, Window& window, App& app) {
  if (auto target = restore_target(window, app)) {
    ulvo_base::log::info(kTarget, "focus: an overlay left unclosed; focus goes back");
    target->focus(window);
    return;
  }
  ulvo_base::log::info(kTarget, "focus: its element left the tree; the root takes it");
  root.focus(window);
}

}  // namespace

FocusScope::FocusScope(FocusHandle focus) : focus_(focus) {
  container_ = std::move(container_).key_context("UlvoFocus").track_focus(focus_);
}

ulvo_gui::layout::NodeId FocusScope::request_layout(Window& window, App& app) {
  if (root_) {
    FocusHandle handle = focus_;
    window.use_keyed_state<Root>("focus-root", [&](ulvo_gui::Context<Root>&) {
      auto repair = [handle](Window& w, App& cx) { repair_lost_focus(handle, w, cx); };
      return Root{handle, ulvo_gui::on_focus_lost(window, repair)};
    });
  }
  FocusHandle scope = focus_;
  bool trap = trap_;
  container_ = std::move(container_)
                   .on_action<actions::ulvo::FocusNext>([scope, trap](const auto&, Window& w, App&) {
                     move_focus(scope, trap, true, w);
                   })
                   .on_action<actions::ulvo::FocusPrev>([scope, trap](const auto&, Window& w, App&) {
                     move_focus(scope, trap, false, w);
                   });
  built_ = ulvo_gui::AnyElement(std::move(container_));
  return built_.request_layout(window, app);
}

void FocusScope::prepaint(Bounds, Window& window, App& app) { built_.prepaint(window, app); }
void FocusScope::paint(Bounds, Window& window, App& app) { built_.paint(window, app); }

void move_focus(const FocusHandle& scope, bool trap, bool forward, Window& window) {
  auto step = [&] { forward ? ulvo_gui::focus_next(window) : ulvo_gui::focus_previous(window); };
  if (!trap) {
    step();
    return;
  }
  std::optional<FocusHandle> start = ulvo_gui::focused_handle(window);
  std::optional<FocusHandle> first;
  while (true) {
    step();
    std::optional<FocusHandle> now = ulvo_gui::focused_handle(window);
    if (scope.contains_focused(window)) {
      if (!now || *now != scope) return;  // resting on a tab stop inside the trap
    } else if (!now) {
      break;
    }
    if (start && now == start) break;  // came back to where it started
    if (!first) first = now;
    else if (now == first) break;  // a cycle that never enters the scope
  }
  ulvo_base::log::warn(kTarget, "focus scope: trap holds no tab stop; focus stays");
  if (start) start->focus(window);
}

Entity<Takeover> take_focus(ulvo_gui::ElementId key, Window& window, App& app) {
  Entity<Takeover> entity = window.use_keyed_state<Takeover>(key, [&](ulvo_gui::Context<Takeover>& cx) {
    Takeover fresh;
    auto weak = cx.weak_entity();
    fresh.focus_lost = ulvo_gui::on_focus_lost(window, [weak](Window& w, App& a) {
      auto takeover = weak.upgrade();
      if (!takeover) return;
      const Takeover& held = takeover.read(a);
      // Handed back, or gone with this frame: the root's repair has the last word.
      if (held.handed_back || held.rendered_frame != w.frame_count()) return;
      ulvo_base::log::info(kTarget, "focus: its element left the tree; the overlay takes it back");
      held.focus.focus(w);
    });
    return fresh;
  });
  entity.update(app, [&](Takeover& takeover, ulvo_gui::Context<Takeover>&) {
    takeover.rendered_frame = window.frame_count();
    if (takeover.taken) return;
    std::optional<FocusHandle> previous = ulvo_gui::focused_handle(window);
    takeover.focus.focus(window);
    app.update_default_global<TakeoverStack>([&](TakeoverStack& stack, App&) {
      stack.entries.push_back({entity.downgrade(), previous, window.id(), takeover.focus});
    });
    takeover.previous = std::move(previous);
    takeover.taken = true;
  });
  return entity;
}

void hand_back_focus(const Entity<Takeover>& takeover, Window& window, App& app) {
  app.update_default_global<TakeoverStack>([&](TakeoverStack& stack, App&) {
    std::erase_if(stack.entries, [&](const TakeoverEntry& entry) { return entry.takeover.id() == takeover.id(); });
  });
  std::optional<FocusHandle> previous = takeover.update(app, [](Takeover& held, ulvo_gui::Context<Takeover>&) {
    held.handed_back = true;
    return held.previous;
  });
  if (!previous) {
    ulvo_base::log::info(kTarget, "focus: overlay closed, nothing was focused before");
    return;
  }
  previous->focus(window);
  ulvo_base::log::info(kTarget, "focus: handed back after an overlay");
}

namespace {
struct KeyedFocus {
  FocusHandle handle;
};
}  // namespace

FocusHandle keyed_focus_handle(ulvo_gui::ElementId id, bool tab_stop, Window& window, App& app) {
  const FocusHandle& handle = window.use_keyed_state<KeyedFocus>(id, KeyedFocus{}).read(app).handle;
  handle.tab_stop(tab_stop);
  return handle;
}

}  // namespace ulvo_components::primitives::focus
