#pragma once
// Inline typography of key hints: `KbdCombo`, a shortcut drawn as a row of key caps, one group
// per keystroke of a chord, and `keycap`, one cap. What a cap shows and how it is sized follows
// from the theme, read when the element is laid out.
//
//   div().flex().gap(rems(0.5)).child(text("Redo")).child(KbdCombo("secondary-shift-z"))

#include <string>
#include <string_view>
#include <vector>

#include "components/src/component.h"
#include "components/src/theme.h"
#include "components/src/typography/keys.h"
#include "libs/ulvo-gui/div.h"

namespace ulvo_components::typography::inlines {

// One key cap, or the "+" that stands between two caps of one keystroke in the word styles.
struct KbdPiece {
  std::string label;
  bool separator = false;  // drawn as plain text in `fg_subtle`, not as a cap
};

// The look of one key cap, in rems unless named otherwise.
struct KeycapStyle {
  float text_size;   // 11/16 rem × text scale
  int font_weight;   // 500
  float min_width;   // 1.8 × the text size
  float padding_x;   // 0.25 rem on each side
  float radius;      // 0.25 rem × radius scale, every corner
  float border_px_top, border_px_left, border_px_right, border_px_bottom;  // 1, 1, 1, 2
  theme::palette::Color text;    // fg_muted
  theme::palette::Color fill;    // surface
  theme::palette::Color border;  // border_strong
};

inline constexpr float kKeystrokeGap = 0.5f;  // rem between the keystrokes of a chord
inline constexpr float kCapGap = 0.125f;      // rem between the caps of one keystroke

KeycapStyle keycap_style(const theme::Theme& theme);

// One key cap showing `label`, in the look of the app's theme.
ulvo_gui::Div keycap(std::string label, ulvo_gui::App& app);

// A row of caps, one group per keystroke, in the key-hint style of the theme. When the combo has
// an id, each keystroke's row inside it has the id ("keystroke", i) and each cap ("keycap", j),
// counted from 0 over the whole shortcut.
class KbdCombo : public component::Component<KbdCombo> {
 public:
  // One or more keystroke texts separated by white space ("ctrl-k ctrl-s").
  explicit KbdCombo(std::string shortcut) : shortcut_(std::move(shortcut)) {}
  const std::string& shortcut() const { return shortcut_; }

  // The pieces of each keystroke, in order.
  std::vector<std::vector<KbdPiece>> groups(keys::KeyHintStyle style) const;

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  std::string shortcut_;
};

// The pieces of text split at runs of Unicode white space.
std::vector<std::string_view> split_white_space(std::string_view text);

}  // namespace ulvo_components::typography::inlines
