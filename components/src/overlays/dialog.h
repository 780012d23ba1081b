#pragma once
// `Dialog`: the library's modal frame. A titled card floats on a dimmed scrim (or a sheet covers
// the window below its title bar); it takes focus while it renders, keeps Tab inside, closes on
// Escape (and on secondary-w, the window's close key), can send Enter of one named field to a handler, and hands every footer item a handle
// that closes it. The caller builds it on every frame while it is open and stops rendering it
// once `on_close` has run: the dialog never hides itself.
//
//   Dialog d = dialog_new("tree-identity", "Commit identity", [this](Window&, App&) { open = false; });
//   d = dialog_child(std::move(d), Input(name));
//   d = dialog_focus_first(std::move(d), name.read(app).focus_handle);
//   d = dialog_action(std::move(d), [](CloseHandle close) { return AnyElement(Button(…).on_click(…)); });

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "components/src/component.h"
#include "components/src/feedback/toast.h"
#include "components/src/primitives/focus.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/focus.h"

namespace ulvo_components::overlays::dialog {

// A shared callback (window, application context): every close path calls the same closure.
using feedback::toast::Callback;

// Makes a shared callback of any callable taking (window, application context).
template <class F>
Callback shared_callback(F fn) {
  if constexpr (std::is_convertible_v<F, Callback>) return Callback(std::move(fn));
  else return feedback::toast::callback(std::move(fn));
}

// What closes one open dialog: logs "dialog {}: closed", hands focus back to what had it before
// the dialog opened, then calls `on_close`. It acts once: a later call before the caller stops
// rendering the dialog (a held Escape repeating, a second press) does nothing, so whatever runs
// after a close (a confirmed action) cannot run twice. Copies share that state.
class CloseHandle {
 public:
  CloseHandle(ulvo_gui::ElementId id, ulvo_gui::Entity<primitives::focus::Takeover> takeover, Callback on_close);

  // True when this call closed the dialog, false when it was closed already.
  bool operator()(ulvo_gui::Window& window, ulvo_gui::App& app) const;
  bool closed(const ulvo_gui::App& app) const;

 private:
  struct Shared {
    ulvo_gui::ElementId id;
    ulvo_gui::Entity<primitives::focus::Takeover> takeover;
    Callback on_close;
  };
  std::shared_ptr<const Shared> shared_;
};

// A footer item, made at render with the frame's close handle.
using ActionBuilder = std::function<ulvo_gui::AnyElement(CloseHandle)>;
// What Enter in the named field runs.
using EnterHandler = std::shared_ptr<const std::function<void(const CloseHandle&, ulvo_gui::Window&, ulvo_gui::App&)>>;

class Dialog : public component::Component<Dialog> {
 public:
  Dialog(ulvo_gui::ElementId id, std::string title, Callback on_close)
      : id_(id), title_(std::move(title)), on_close_(std::move(on_close)) {}

  // A muted line under the title.
  Dialog description(std::string text) && {
    description_ = std::move(text);
    return std::move(*this);
  }
  // Whether a press on the scrim closes the dialog (true by default).
  Dialog scrim_closes(bool closes) && {
    scrim_closes_ = closes;
    return std::move(*this);
  }
  // Draws the sheet that covers the window below its title bar instead of the card.
  Dialog full_window(bool full) && {
    full_window_ = full;
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  friend Dialog dialog_child(Dialog dialog, ulvo_gui::AnyElement child);
  friend Dialog dialog_action(Dialog dialog, ActionBuilder build);
  friend Dialog dialog_focus_first(Dialog dialog, ulvo_gui::FocusHandle handle);
  friend Dialog dialog_on_enter_handler(Dialog dialog, EnterHandler handler);
  friend Dialog dialog_enter_field(Dialog dialog, ulvo_gui::FocusHandle handle);

  ulvo_gui::AnyElement header(const ulvo_gui::App& app);
  ulvo_gui::AnyElement card(std::optional<ulvo_gui::AnyElement> footer, ulvo_gui::Window& window, ulvo_gui::App& app);
  ulvo_gui::AnyElement sheet(std::optional<ulvo_gui::AnyElement> footer, const CloseHandle& close, ulvo_gui::App& app);

  ulvo_gui::ElementId id_;
  std::string title_;
  std::optional<std::string> description_;
  std::vector<ulvo_gui::AnyElement> children_;
  std::vector<ActionBuilder> actions_;
  EnterHandler on_enter_;
  std::optional<ulvo_gui::FocusHandle> focus_first_;
  std::vector<ulvo_gui::FocusHandle> enter_fields_;  // where Enter is handled beside `focus_first`
  Callback on_close_;
  bool scrim_closes_ = true;
  bool full_window_ = false;
};

// A dialog with the defaults: no description, body or footer, the scrim closing it, the card.
template <class F>
Dialog dialog_new(ulvo_gui::ElementId id, std::string title, F on_close) {
  return Dialog(id, std::move(title), shared_callback(std::move(on_close)));
}

// Appends an element to the body.
Dialog dialog_child(Dialog dialog, ulvo_gui::AnyElement child);
template <class E>
Dialog dialog_child(Dialog dialog, E child) {
  return dialog_child(std::move(dialog), ulvo_gui::into_any(std::move(child)));
}
// Appends a footer item: `build(close)` runs once, at render, and returns the element to show.
Dialog dialog_action(Dialog dialog, ActionBuilder build);
// The field that gets focus when the dialog opens (and, with an Enter handler, the only field
// where Enter is handled).
Dialog dialog_focus_first(Dialog dialog, ulvo_gui::FocusHandle handle);
// Enter in the `focus_first` field runs `handler(close, window, app)`. A dialog with an Enter
// handler must name that field: rendering one without stops the program.
Dialog dialog_on_enter_handler(Dialog dialog, EnterHandler handler);
// Another one-line field where Enter runs the handler as in the `focus_first` one (a form of
// several such fields); a field of several lines keeps Enter for its line breaks.
Dialog dialog_enter_field(Dialog dialog, ulvo_gui::FocusHandle handle);
template <class F>
Dialog dialog_on_enter(Dialog dialog, F handler) {
  return dialog_on_enter_handler(
      std::move(dialog),
      std::make_shared<const std::function<void(const CloseHandle&, ulvo_gui::Window&, ulvo_gui::App&)>>(std::move(handler)));
}

}  // namespace ulvo_components::overlays::dialog
