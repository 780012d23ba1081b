#pragma once
// Whole-pane states: `EmptyState`, a centred block with an icon in a round tile, a title, an
// optional description, an optional monospace detail and optional actions, which fades in while
// rising; and `ErrorView`, the same block whose picture is an icon or a large text such as an
// error number. The entrance runs once per id while the state stays on screen. A compact
// `EmptyState` is one line, its icon beside its title, for a short part of a pane.
//
//   EmptyState("tree-no-changes", IconName::CircleCheck, "No changes").description(text)
//       .action(Button("tree-refresh", "Refresh"))

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "components/src/component.h"
#include "components/src/primitives/icon.h"
#include "libs/ulvo-gui/element_id.h"

namespace ulvo_components::feedback::states {

using primitives::icon::IconName;

// The texts and actions of a state.
struct StateTexts {
  std::string title;
  std::optional<std::string> description;
  std::optional<std::string> detail;  // monospace (a path, an error text)
  std::vector<ulvo_gui::AnyElement> actions;
};

// The round tile an icon stands in.
ulvo_gui::AnyElement state_icon_tile(IconName icon, ulvo_gui::App& app);
// The body shared by both states, with its entrance keyed by `id`.
ulvo_gui::AnyElement state_content(ulvo_gui::ElementId id, ulvo_gui::AnyElement picture, StateTexts texts,
                                   ulvo_gui::App& app);

template <class Self>
class StateRecord : public component::Component<Self> {
 public:
  Self description(std::string text) && { return this->set(texts_.description, std::optional(std::move(text))); }
  Self detail(std::string text) && { return this->set(texts_.detail, std::optional(std::move(text))); }
  template <class E>
  Self action(E&& element) && {
    texts_.actions.push_back(ulvo_gui::into_any(std::forward<E>(element)));
    return static_cast<Self&&>(*this);
  }

 protected:
  StateRecord(ulvo_gui::ElementId id, std::string title) : id_(id) { texts_.title = std::move(title); }

  ulvo_gui::ElementId id_;
  StateTexts texts_;
};

class EmptyState : public StateRecord<EmptyState> {
 public:
  EmptyState(ulvo_gui::ElementId id, IconName icon, std::string title)
      : StateRecord(id, std::move(title)), icon_(icon) {}
  EmptyState compact(bool compact = true) && {
    compact_ = compact;
    return std::move(*this);
  }

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  IconName icon_;
  bool compact_ = false;
};

class ErrorView : public StateRecord<ErrorView> {
 public:
  // An icon in a tile, or a text shown large.
  using Picture = std::variant<IconName, std::string>;
  ErrorView(ulvo_gui::ElementId id, Picture picture, std::string title)
      : StateRecord(id, std::move(title)), picture_(std::move(picture)) {}

 protected:
  ulvo_gui::AnyElement render(ulvo_gui::Window& window, ulvo_gui::App& app) override;

 private:
  Picture picture_;
};

}  // namespace ulvo_components::feedback::states
