#pragma once
// Actions: named command values (`namespace::Name`) that key bindings and code dispatch to the
// focused element. Dispatch and equality work on the type, never on the name. Action types are
// declared once at load time (`ULVO_GUI_ACTION`) and the app's registry is filled from that
// list when the app is made, so any declared action can be built by its name.

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "libs/ulvo-base/error.h"

namespace ulvo_gui {

class Action {
 public:
  virtual ~Action() = default;
  virtual std::type_index type() const = 0;
  virtual std::unique_ptr<Action> boxed_clone() const = 0;
  virtual bool equals(const Action& other) const = 0;
  // The full name, "namespace::Name".
  virtual std::string_view name() const = 0;
};

// An action that carries no data: any two values of one type are the same command.
// `Derived` declares `static constexpr std::string_view action_name = "namespace::Name";`.
template <class Derived>
class PlainAction : public Action {
 public:
  std::type_index type() const override { return typeid(Derived); }
  std::unique_ptr<Action> boxed_clone() const override { return std::make_unique<Derived>(); }
  bool equals(const Action& other) const override { return other.type() == type(); }
  std::string_view name() const override { return Derived::action_name; }

  // The value is not read: a data-less action is the same whatever it is given.
  static std::unique_ptr<Action> build(const nlohmann::ordered_json&) {
    return std::make_unique<Derived>();
  }
};

// A boxed action that copies like a value.
class BoxedAction {
 public:
  BoxedAction() = default;
  BoxedAction(std::unique_ptr<Action> action) : action_(std::move(action)) {}
  template <class A>
    requires std::is_base_of_v<Action, A>
  BoxedAction(const A& action) : action_(action.boxed_clone()) {}
  BoxedAction(const BoxedAction& other) : action_(other ? other->boxed_clone() : nullptr) {}
  BoxedAction(BoxedAction&&) noexcept = default;
  BoxedAction& operator=(BoxedAction other) noexcept {
    std::swap(action_, other.action_);
    return *this;
  }

  explicit operator bool() const { return static_cast<bool>(action_); }
  const Action& operator*() const { return *action_; }
  const Action* operator->() const { return action_.get(); }
  const Action* get() const { return action_.get(); }
  bool operator==(const BoxedAction& other) const {
    return action_ && other.action_ ? action_->equals(*other.action_) : !action_ && !other.action_;
  }

 private:
  std::unique_ptr<Action> action_;
};

using ActionBuilder = std::unique_ptr<Action> (*)(const nlohmann::ordered_json& value);

struct ActionDeclaration {
  std::string_view name;
  std::type_index type;
  ActionBuilder build;
};

// Every action type declared in the program, in no particular order.
std::vector<ActionDeclaration>& declared_actions();

template <class A>
struct DeclareAction {
  DeclareAction() { declared_actions().push_back({A::action_name, typeid(A), &A::build}); }
};

class ActionRegistry {
 public:
  // Takes in every declared action type.
  void register_declared();
  void add(const ActionDeclaration& declaration);

  // An action of the named type made from `value`; an error when no such action is declared.
  ulvo_base::Result<std::unique_ptr<Action>> build(std::string_view name,
                                                   const nlohmann::ordered_json& value) const;
  bool contains(std::string_view name) const;
  // The full name of an action type, empty when it is not registered.
  std::string_view name_of(std::type_index type) const;
  // Every registered name, sorted.
  std::vector<std::string_view> names() const;

 private:
  const ActionDeclaration* find(std::string_view name) const;

  std::vector<ActionDeclaration> by_name_;  // sorted by name
};

}  // namespace ulvo_gui

// Declares a data-less action type `Type` named `full_name` ("namespace::Name") in the current
// namespace and adds it to the program's list of declared actions at load time.
#define ULVO_GUI_ACTION(Type, full_name)                                     \
  struct Type final : ::ulvo_gui::PlainAction<Type> {                        \
    static constexpr std::string_view action_name = full_name;               \
  };                                                                         \
  inline const ::ulvo_gui::DeclareAction<Type> ulvo_gui_declare_##Type {}
