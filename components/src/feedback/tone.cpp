/*
 * Maps a `ToastKind` to its icon and palette colours, and an optional kind to the accessible role,
 * by plain case selection without any state.
 */
#include "components/src/feedback/tone.h"

namespace ulvo_components::feedback::tone {

using primitives::icon::IconName;

ToneLook tone_look(ToastKind kind, const theme::palette::Palette& p) {
  switch (kind) {
    case ToastKind::Info: return {IconName::Info, p.info, p.info_subtle};
    case ToastKind::Success: return {IconName::CircleCheck, p.success, p.success_subtle};
    case ToastKind::Warning: return {IconName::TriangleAlert, p.warning, p.warning_subtle};
    case ToastKind::Danger: return {IconName::CircleAlert, p.danger, p.danger_subtle};
  }
  // Reached only by a value outside the four enumerators, which then looks like Info.
  return {IconName::Info, p.info, p.info_subtle};
}

ulvo_gui::AccessibleRole tone_role(std::optional<ToastKind> kind) {
  // An empty optional compares unequal to both kinds, so it yields Status.
  bool urgent = kind == ToastKind::Warning || kind == ToastKind::Danger;
  return urgent ? ulvo_gui::AccessibleRole::Alert : ulvo_gui::AccessibleRole::Status;
}

}  // namespace ulvo_components::feedback::tone
