#pragma once
// `ToastViewport`: the toasts of one `Toaster` in a column 24 px from the window's bottom-right
// corner, raised above the window's content. Hovering the column pauses every toast's timer;
// a toast's buttons run its callbacks and dismiss it. Each toast grows in when pushed and
// collapses out when dismissed; a toast with an undo callback and a duration shows a countdown
// bar that stands still while the timers are paused.
//
//   ToastViewport("toast-viewport", toaster)

#include "components/src/component.h"
#include "components/src/feedback/toast.h"
#include "libs/ulvo-gui/element_id.h"
#include "libs/ulvo-gui/entity.h"

namespace ulvo_components::feedback::viewport {

class ToastViewport : public component::Component<ToastViewport> {
 public:
  ToastViewport(ulvo_gui::ElementId id, ulvo_gui::Entity<toast::Toaster> toaster)
      : id_(id), toaster_(std::move(toaster)) {}

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId id_;
  ulvo_gui::Entity<toast::Toaster> toaster_;
};

// The column's distance from the window's right and bottom edges, and its width.
inline constexpr float kViewportInset = 24;
inline constexpr float kColumnWidth = 22.5f;  // rem

}  // namespace ulvo_components::feedback::viewport
