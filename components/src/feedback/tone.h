#pragma once
// How the four tones of toasts, alerts and banners look and announce themselves: the icon and
// its colour, the tinted background, and the accessible role (alert for the tones that need
// attention now, status for the others and for a toast without a tone).

#include <optional>

#include "components/src/feedback/toast.h"
#include "components/src/primitives/icon.h"
#include "components/src/theme/palette.h"
#include "libs/ulvo-gui/accessibility.h"

namespace ulvo_components::feedback::tone {

using toast::ToastKind;

struct ToneLook {
  primitives::icon::IconName icon;
  theme::palette::Color color;  // of the icon
  theme::palette::Color tint;   // the background of alerts and banners
};

ToneLook tone_look(ToastKind kind, const theme::palette::Palette& palette);
ulvo_gui::AccessibleRole tone_role(std::optional<ToastKind> kind);

}  // namespace ulvo_components::feedback::tone
