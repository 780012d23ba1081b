#pragma once
// Keyboard focus for the library's widgets: focus scopes that answer Tab and F6 (and can trap
// them), the window's root scope that repairs focus when the focused element disappears,
// overlays that take focus when they open and hand it back when they close, focus handles kept
// under an element id, and the focus ring.
//
//   FocusScope(root_handle).root().size_full().child(page)          // the window's outermost scope
//   auto takeover = take_focus(ElementId(id, "takeover"), window, app);  // every frame the overlay renders
//   FocusScope(takeover.read(app).focus).trap().child(card)
//   hand_back_focus(takeover, window, app);                          // when it closes

#include <cstdint>
#include <optional>
#include <utility>

#include "components/src/theme.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/focus.h"
#include "libs/ulvo-gui/subscription.h"

namespace ulvo_components::primitives::focus {

// The root scope's repair of lost focus, kept under "focus-root".
struct Root {
  ulvo_gui::FocusHandle handle;
  ulvo_gui::Subscription focus_lost;
};

// One overlay's hold on focus, kept under the overlay's id with the child name "takeover".
struct Takeover {
  std::optional<ulvo_gui::FocusHandle> previous;  // what was focused when the overlay took focus
  ulvo_gui::FocusHandle focus;                     // the overlay's own
  ulvo_gui::Subscription focus_lost;
  bool taken = false;
  bool handed_back = false;
  // The last frame that asked for it: an overlay that did not render in a frame is gone with it.
  std::uint64_t rendered_frame = 0;
};

// A container with key context "UlvoFocus" that tracks its handle and moves focus on
// `ulvo::FocusNext` and `ulvo::FocusPrev`; style it and add children as to a div.
class FocusScope : public ulvo_gui::Element,
                   public ulvo_gui::Styled<FocusScope>,
                   public ulvo_gui::Interactive<FocusScope> {
 public:
  explicit FocusScope(ulvo_gui::FocusHandle focus);

  // Traversal stays inside the scope.
  FocusScope trap() && {
    trap_ = true;
    return std::move(*this);
  }
  // The window's focus root: it repairs focus when the focused element leaves the tree.
  FocusScope root() && {
    root_ = true;
    return std::move(*this);
  }
  FocusScope id(ulvo_gui::ElementId id) && {
    container_ = std::move(container_).id(id);
    return std::move(*this);
  }
  template <class C>
  FocusScope child(C&& child) && {
    container_ = std::move(container_).child(std::forward<C>(child));
    return std::move(*this);
  }

  ulvo_gui::Style& style() { return container_.style(); }
  ulvo_gui::Interactivity& interactivity() { return container_.interactivity(); }

  ulvo_gui::layout::NodeId request_layout(ulvo_gui::Window& window, ulvo_gui::App& app) override;
  void prepaint(ulvo_gui::Bounds, ulvo_gui::Window& window, ulvo_gui::App& app) override;
  void paint(ulvo_gui::Bounds, ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::Div container_;
  ulvo_gui::AnyElement built_;
  ulvo_gui::FocusHandle focus_;
  bool trap_ = false;
  bool root_ = false;
};

// Moves focus to the next (or previous) tab stop; in a trap, to the next one inside the scope
// of `scope`, leaving focus where it was (with a warning) when the trap holds none.
void move_focus(const ulvo_gui::FocusHandle& scope, bool trap, bool forward, ulvo_gui::Window& window);

// The overlay's `Takeover` under `key`; the first call of its life moves focus to the overlay
// and remembers what had it. Call it on every frame the overlay renders.
ulvo_gui::Entity<Takeover> take_focus(ulvo_gui::ElementId key, ulvo_gui::Window& window, ulvo_gui::App& app);
// Returns focus to what had it when the overlay took it (when something had).
void hand_back_focus(const ulvo_gui::Entity<Takeover>& takeover, ulvo_gui::Window& window, ulvo_gui::App& app);

// A focus handle kept under `id` while it renders, its tab-stop flag set to `tab_stop`.
ulvo_gui::FocusHandle keyed_focus_handle(ulvo_gui::ElementId id, bool tab_stop, ulvo_gui::Window& window,
                                         ulvo_gui::App& app);

// The keyboard-focus ring every focusable widget shares: the element's border takes the
// palette's `focus` colour while it is focused (give it a border, transparent until then).
template <class E>
E focus_ring(E element, const ulvo_gui::App& app) {
  ulvo_gui::Hsla ring = app.global<theme::Theme>().palette.focus;
  return std::move(element).focus_style([ring](ulvo_gui::StyleRefinement s) { return std::move(s).border_color(ring); });
}

}  // namespace ulvo_components::primitives::focus
