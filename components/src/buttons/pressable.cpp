/*
 * Adds interaction to a finished button box in stages, each early return leaving out what follows:
 * an unavailable button gets none, a busy one keeps focus and the press handler, and others also
 * get hover, pressed fill and click.
 */
#include "components/src/buttons/pressable.h"

#include "components/src/i18n.h"
#include "components/src/primitives/focus.h"

namespace ulvo_components::buttons {

ulvo_gui::Div pressable(ulvo_gui::Div root, Pressable how, std::string& description, ulvo_gui::Window& window,
                        ulvo_gui::App& app) {
  // Tested before busy, so a button that is both counts as unavailable.
  if (how.unavailable) {
    // Inert: no focus, no states, no handlers; a given handle and callback are dropped.
    description = i18n::translate(app, "state.unavailable");
    return std::move(root).opacity(0.45f).cursor(ulvo_gui::CursorStyle::NotAllowed);
  }
  ulvo_gui::FocusHandle focus =
      how.focus ? *how.focus : primitives::focus::keyed_focus_handle(ulvo_gui::ElementId(how.id, "focus"), true, window, app);
  root = primitives::focus::focus_ring(std::move(root).track_focus(focus), app)
             .on_mouse_down(ulvo_gui::MouseButton::Left,
                            [](const ulvo_gui::MouseDownEvent&, ulvo_gui::PointerDispatch& dispatch, ulvo_gui::Window&,
                               ulvo_gui::App&) { dispatch.prevent_default(); });
  // Returning after the focus is tracked lets a button that turns busy stay focusable.
  if (how.busy) return root;
  // Copied into locals because the style callbacks outlive `how`; capturing these keeps its other
  // fields out of them.
  ulvo_gui::Hsla hover = how.colors.hover, pressed = how.colors.pressed, text = how.colors.text;
  bool underline = how.underline;
  root = std::move(root).cursor_pointer()
             .hover([=](ulvo_gui::StyleRefinement s) {
               s = std::move(s).bg(hover);
               if (underline) s = std::move(s).underline(ulvo_gui::Underline{text, 1, false});
               return s;
             })
             .active([=](ulvo_gui::StyleRefinement s) { return std::move(s).bg(pressed); });
  if (how.on_click) root = std::move(root).on_click(std::move(how.on_click));
  return root;
}

}  // namespace ulvo_components::buttons
