#pragma once
// Messages that stand in a page rather than above it: `Alert`, a tinted box with the tone's
// icon, a title, an optional description, action elements and a dismiss button; and `Banner`,
// a full-width strip with a centred message, an optional link-style action and a dismiss button
// at its right edge; a banner may also carry a second line under its message (a progress line,
// the next step) and buttons after the texts.
//
//   Alert("tree-lfs-missing", ToastKind::Warning, "LFS is not installed").description(why)
//   Banner("tree-detached", ToastKind::Info, "HEAD is detached").action("Create branch", create)
//   Banner("tree-net", ToastKind::Info, "Fetching…").detail(progress).button(Button("tree-net-stop", "Stop"))

#include <optional>
#include <string>
#include <vector>

#include "components/src/component.h"
#include "components/src/feedback/toast.h"
#include "libs/ulvo-gui/element_id.h"

namespace ulvo_components::feedback::messages {

using toast::Callback;
using toast::ToastKind;

// The dismiss button of alerts and banners, (parent, "dismiss"), kept from making its row taller.
ulvo_gui::AnyElement message_dismiss_button(ulvo_gui::ElementId parent, Callback on_dismiss);

class Alert : public component::Component<Alert> {
 public:
  Alert(ulvo_gui::ElementId id, ToastKind kind, std::string title) : id_(id), kind_(kind), title_(std::move(title)) {}

  Alert description(std::string text) && {
    description_ = std::move(text);
    return std::move(*this);
  }
  // Shown in a row under the texts, in order.
  template <class E>
  Alert action(E&& element) && {
    actions_.push_back(ulvo_gui::into_any(std::forward<E>(element)));
    return std::move(*this);
  }
  Alert on_dismiss(Callback callback) && {
    on_dismiss_ = std::move(callback);
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId id_;
  ToastKind kind_;
  std::string title_;
  std::optional<std::string> description_;
  std::vector<ulvo_gui::AnyElement> actions_;
  Callback on_dismiss_;
};

class Banner : public component::Component<Banner> {
 public:
  Banner(ulvo_gui::ElementId id, ToastKind kind, std::string message)
      : id_(id), kind_(kind), message_(std::move(message)) {}

  // A link-style button after the message, (id, "action").
  Banner action(std::string label, Callback on_press) && {
    action_ = toast::ToastAction{std::move(label), std::move(on_press)};
    return std::move(*this);
  }
  // A second, muted line under the message; shown even when empty, so a progress line that has
  // not arrived yet keeps the banner's height.
  Banner detail(std::string text) && {
    detail_ = std::move(text);
    return std::move(*this);
  }
  // The second line takes the width of the widest of these texts as well, unseen: a detail that
  // changes from one of them to another leaves the buttons where they stood.
  Banner detail_room(std::vector<std::string> texts) && {
    detail_room_ = std::move(texts);
    return std::move(*this);
  }
  // Buttons after the texts, in order.
  template <class E>
  Banner button(E&& element) && {
    buttons_.push_back(ulvo_gui::into_any(std::forward<E>(element)));
    return std::move(*this);
  }
  Banner on_dismiss(Callback callback) && {
    on_dismiss_ = std::move(callback);
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  ulvo_gui::ElementId id_;
  ToastKind kind_;
  std::string message_;
  std::optional<std::string> detail_;
  std::vector<std::string> detail_room_;
  std::optional<toast::ToastAction> action_;
  std::vector<ulvo_gui::AnyElement> buttons_;
  Callback on_dismiss_;
};

}  // namespace ulvo_components::feedback::messages
