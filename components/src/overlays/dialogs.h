#pragma once
// Three ready-made dialogs on `Dialog`: `AlertDialog` (a message, an optional tone icon, an
// "OK" button and at most one action before it; only those buttons and Escape close it), `ConfirmDialog` (a message, Cancel and a
// confirm button that runs an action once the dialog has closed) and `PromptDialog` (one text
// field with an optional caption and validation; the submit button and Enter in the field send
// the text). Like `Dialog`, each is rebuilt by its caller on every frame while it is open, and
// every way of closing ends in its `on_close`.
//
//   auto ask = confirm_dialog_new("tree-drop-stash", "Drop stash?", "The stash is lost.", close);
//   ask = confirm_dialog_on_confirm(std::move(ask), [](Window&, App&) { … }).confirm_label("Drop");
//
//   auto prompt = prompt_dialog_new("tree-clone", "Clone", url_input, close).label("Address");
//   prompt = prompt_dialog_validate(std::move(prompt), [](std::string_view text) { … });  // pure: it runs every frame
//   prompt = prompt_dialog_on_submit(std::move(prompt), [](std::string text, Window&, App&) { … });

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "components/src/component.h"
#include "components/src/feedback/toast.h"
#include "components/src/forms/text.h"
#include "components/src/overlays/dialog.h"

namespace ulvo_components::overlays::dialogs {

using dialog::Callback;
using dialog::shared_callback;
using feedback::toast::ToastKind;

// A reason when the text may not be submitted, none when it may.
using Validate = std::shared_ptr<const std::function<std::optional<std::string>(std::string_view)>>;
using Submit = std::shared_ptr<const std::function<void(std::string, ulvo_gui::Window&, ulvo_gui::App&)>>;

// The body of the alert and confirm dialogs: the message, after the tone's icon tile when a
// kind is given; (id, "said").
ulvo_gui::AnyElement dialog_message(ulvo_gui::ElementId id, std::optional<ToastKind> kind, std::string message,
                                    const ulvo_gui::App& app);

class AlertDialog : public component::Component<AlertDialog> {
 public:
  AlertDialog(ulvo_gui::ElementId id, std::optional<ToastKind> kind, std::string title, std::string message,
              Callback on_close)
      : id_(id), kind_(kind), title_(std::move(title)), message_(std::move(message)), on_close_(std::move(on_close)) {}

  AlertDialog ok_label(std::string label) && {
    ok_label_ = std::move(label);
    return std::move(*this);
  }
  // A second button before OK, (id, "action"): it closes the alert, then runs `on_action`; for
  // the one step that mends what the message tells.
  AlertDialog action(std::string label, Callback on_action) && {
    action_label_ = std::move(label);
    on_action_ = std::move(on_action);
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId id_;
  std::optional<ToastKind> kind_;
  std::string title_, message_;
  std::string ok_label_ = "OK";
  std::string action_label_;
  Callback on_action_;
  Callback on_close_;
};

class ConfirmDialog : public component::Component<ConfirmDialog> {
 public:
  ConfirmDialog(ulvo_gui::ElementId id, std::string title, std::string message, Callback on_close)
      : id_(id), title_(std::move(title)), message_(std::move(message)), on_close_(std::move(on_close)) {}

  ConfirmDialog confirm_label(std::string label) && {
    confirm_label_ = std::move(label);
    return std::move(*this);
  }
  // The confirm button in the `Danger` variant instead of `Primary`.
  ConfirmDialog danger(bool danger) && {
    danger_ = danger;
    return std::move(*this);
  }
  // The confirm button busy and unavailable (a press does nothing) while what it would act on is
  // still being read; Cancel works.
  ConfirmDialog waiting(bool waiting) && {
    waiting_ = waiting;
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  friend ConfirmDialog confirm_dialog_on_confirm_callback(ConfirmDialog dialog, Callback on_confirm);

  ulvo_gui::ElementId id_;
  std::string title_, message_;
  std::string confirm_label_ = "Confirm";
  Callback on_confirm_;
  Callback on_close_;
  bool danger_ = false;
  bool waiting_ = false;
};

class PromptDialog : public component::Component<PromptDialog> {
 public:
  PromptDialog(ulvo_gui::ElementId id, std::string title, ulvo_gui::Entity<forms::text::TextInput> input,
               Callback on_close)
      : id_(id), title_(std::move(title)), input_(std::move(input)), on_close_(std::move(on_close)) {}

  // A caption above the field.
  PromptDialog label(std::string label) && {
    label_ = std::move(label);
    return std::move(*this);
  }
  PromptDialog submit_label(std::string label) && {
    submit_label_ = std::move(label);
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  friend PromptDialog prompt_dialog_validate_with(PromptDialog dialog, Validate validate);
  friend PromptDialog prompt_dialog_on_submit_with(PromptDialog dialog, Submit on_submit);

  ulvo_gui::ElementId id_;
  std::string title_;
  ulvo_gui::Entity<forms::text::TextInput> input_;
  std::optional<std::string> label_;
  std::string submit_label_ = "OK";
  Validate validate_;
  Submit on_submit_;
  Callback on_close_;
};

template <class F>
AlertDialog alert_dialog_new(ulvo_gui::ElementId id, std::optional<ToastKind> kind, std::string title,
                             std::string message, F on_close) {
  return AlertDialog(id, kind, std::move(title), std::move(message), shared_callback(std::move(on_close)));
}

template <class F>
ConfirmDialog confirm_dialog_new(ulvo_gui::ElementId id, std::string title, std::string message, F on_close) {
  return ConfirmDialog(id, std::move(title), std::move(message), shared_callback(std::move(on_close)));
}
// The action run after a confirm, once the dialog has closed.
ConfirmDialog confirm_dialog_on_confirm_callback(ConfirmDialog dialog, Callback on_confirm);
template <class F>
ConfirmDialog confirm_dialog_on_confirm(ConfirmDialog dialog, F on_confirm) {
  return confirm_dialog_on_confirm_callback(std::move(dialog), shared_callback(std::move(on_confirm)));
}

template <class F>
PromptDialog prompt_dialog_new(ulvo_gui::ElementId id, std::string title,
                               ulvo_gui::Entity<forms::text::TextInput> input, F on_close) {
  return PromptDialog(id, std::move(title), std::move(input), shared_callback(std::move(on_close)));
}
// `validate(text)` runs on every frame (it decides whether submit is available): keep it pure.
PromptDialog prompt_dialog_validate_with(PromptDialog dialog, Validate validate);
template <class F>
PromptDialog prompt_dialog_validate(PromptDialog dialog, F validate) {
  return prompt_dialog_validate_with(
      std::move(dialog), std::make_shared<const std::function<std::optional<std::string>(std::string_view)>>(std::move(validate)));
}
// `on_submit(text, window, app)` gets the text exactly as typed, after the dialog has closed.
PromptDialog prompt_dialog_on_submit_with(PromptDialog dialog, Submit on_submit);
template <class F>
PromptDialog prompt_dialog_on_submit(PromptDialog dialog, F on_submit) {
  return prompt_dialog_on_submit_with(
      std::move(dialog),
      std::make_shared<const std::function<void(std::string, ulvo_gui::Window&, ulvo_gui::App&)>>(std::move(on_submit)));
}

}  // namespace ulvo_components::overlays::dialogs
