#pragma once
// One side panel of the window shell: it slides open when it gets content and shut when it
// loses it (drawing the old content until it is shut), and its page-facing edge resizes it by
// dragging. `SidePanel` is built afresh every frame; its `Slot` keeps the slide between frames
// under the panel's id. How wide the panels may be, and which fit beside the page, is decided
// here too, from the widths the user stored and the window's width.
//
//   SidePanel("left-panel", PanelSide::Left, 220.0f, std::optional<AnyView>(sidebar))

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "components/src/component.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/scheduler.h"

namespace ulvo_ui::shell::panel {

enum class PanelSide : std::uint8_t { Left = 0, Right = 1 };

// The slide of a panel and the fade of the page take this long (1 ms under reduced motion).
inline constexpr std::chrono::milliseconds kSlideDuration{200};
inline constexpr float kLeftDefaultWidth = 220.0f;
inline constexpr float kLeftMinWidth = 160.0f;
inline constexpr float kRightDefaultWidth = 320.0f;
inline constexpr float kRightMinWidth = 280.0f;
// No panel is wider than this share of the window.
inline constexpr float kMaxWidthFraction = 0.45f;
// The page keeps at least this much of the window's width when panels are fitted beside it.
inline constexpr float kPageReserve = 360.0f;
// The width of the band at a panel's inner edge that the pointer drags, and how far it reaches
// on over the page: together as wide as a splitter's usual grip.
inline constexpr float kEdgeHandleRems = 0.375f;
inline constexpr float kEdgeOverhangRems = 0.25f;

// `width` within the side's minimum and 45% of the viewport (never below the minimum).
float clamp_panel_width(PanelSide side, float width, float viewport_width);
// The stored width, or the side's default without one, clamped.
float panel_width(PanelSide side, std::optional<float> stored, float viewport_width);

// The widths the panels are shown at this frame; none for a panel that stays hidden.
struct PanelFit {
  std::optional<float> left, right;
  bool operator==(const PanelFit&) const = default;
};
// Fits the panels that have content (at their clamped widths `left` and `right`) into what the
// page leaves of `viewport_width`; the right one gives way first.
PanelFit fit_panels(float viewport_width, float left, float right, bool has_left, bool has_right);

// A panel's slide, kept under its id. Openness goes from `from` to `to` (1 open, 0 shut) over the
// slide's duration from `start`; `shown` is the content drawn, kept while the panel slides shut.
struct Slot {
  ulvo_gui::Instant start;
  float from = 0;
  float to = 0;
  ulvo_gui::AnyView shown;  // empty when there is none
};

// What a slot gives one frame: the openness, whether it still slides, and the content to draw.
struct SlotFrame {
  float openness = 0;
  bool running = false;
  ulvo_gui::AnyView view;
};

// A slot that starts where the content is: open with content, shut without.
Slot new_slot(bool has, ulvo_gui::Instant now);
// Moves the slot to the frame at `now`: a change of `has` turns the slide from the openness it
// has reached; `content` replaces what is shown while it is present.
SlotFrame update_slot(Slot& slot, bool has, ulvo_gui::Instant now, ulvo_gui::Duration duration,
                      const ulvo_gui::AnyView& content);

// What a drag of a panel's edge carries. `start_x` is shared by the press and the drag it becomes:
// the press stores where it went down, so the pointer's travel before the drag threshold counts.
struct PanelDrag {
  std::shared_ptr<std::optional<float>> start_x;
  float width = 0;  // the panel's width when the drag began
  PanelSide side = PanelSide::Left;
};

// The width the drag asks for with the pointer at `x` (seeding `start_x` when it is empty),
// clamped for a viewport `viewport_width` wide.
float dragged_width(const PanelDrag& drag, float x, float viewport_width);

class SidePanel : public ulvo_components::component::Component<SidePanel> {
 public:
  // `width`: the panel's width when fully open; `content`: none to hide (slide shut).
  SidePanel(ulvo_gui::ElementId id, PanelSide side, float width, ulvo_gui::AnyView content)
      : panel_id_(id), side_(side), width_(width), content_(std::move(content)) {}

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::AnyElement edge_handle(ulvo_gui::Window& window, ulvo_gui::App& app) const;

  ulvo_gui::ElementId panel_id_;
  PanelSide side_;
  float width_;
  ulvo_gui::AnyView content_;
};

}  // namespace ulvo_ui::shell::panel
