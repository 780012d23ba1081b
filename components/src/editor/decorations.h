#pragma once
// The editor's read-only banner: a one-line notice with a lock icon, a message and, when given, an
// action button. The view shows it above the rows while the editor is read-only, with the action
// that makes it editable.
//
//   ReadOnlyBanner(id, "This file is read-only.").action("Make editable", make_editable)

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "components/src/component.h"

namespace ulvo_components::editor::decorations {

using BannerAction = std::function<void(ulvo_gui::Window&, ulvo_gui::App&)>;

class ReadOnlyBanner : public component::Component<ReadOnlyBanner> {
 public:
  ReadOnlyBanner(ulvo_gui::ElementId id, std::string message) : id_(id), message_(std::move(message)) {}

  // Replaces an earlier action.
  ReadOnlyBanner action(std::string label, BannerAction handler) && {
    action_ = Action{std::move(label), std::make_shared<BannerAction>(std::move(handler))};
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  struct Action {
    std::string label;
    std::shared_ptr<BannerAction> handler;
  };
  ulvo_gui::ElementId id_;
  std::string message_;
  std::optional<Action> action_;
};

}  // namespace ulvo_components::editor::decorations
