#pragma once
// Key bindings and the key map. A binding ties a keystroke (or a chord of several) to an action
// inside the key contexts its predicate accepts. Among the bindings that match what was typed,
// the one whose predicate holds at the context nearest to the focused element wins; between
// equally near ones, the one bound last (so a user's binding overrides a default).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/action.h"
#include "libs/ulvo-gui/key_context.h"
#include "libs/ulvo-gui/keystroke.h"

namespace ulvo_gui {

class KeyBinding {
 public:
  // Keystroke text, action and context predicate text (empty: every context). Bindings are
  // constants of the program, so a text that does not parse is a programming error.
  KeyBinding(std::string_view keystrokes, BoxedAction action, std::string_view context = {});

  static ulvo_base::Result<KeyBinding> make(std::string_view keystrokes, BoxedAction action,
                                            std::string_view context = {});

  const std::vector<Keystroke>& keystrokes() const { return keystrokes_; }
  const BoxedAction& action() const { return action_; }
  const std::optional<KeyContextPredicate>& context() const { return context_; }

  // How near to the focused element the binding applies: 1 + the length of the longest stack
  // prefix at whose innermost context its predicate holds; 1 for a binding without a predicate
  // (it applies everywhere, but below every context); 0 when it does not apply.
  std::size_t depth(std::span<const KeyContext> stack) const;

 private:
  KeyBinding() = default;

  std::vector<Keystroke> keystrokes_;
  BoxedAction action_;
  std::optional<KeyContextPredicate> context_;
};

struct KeyMatch {
  // The winning binding for exactly what was typed, if any.
  const KeyBinding* binding = nullptr;
  // A longer binding that starts with what was typed applies at least as near: wait for more.
  bool pending = false;
};

class KeyMap {
 public:
  void add(std::vector<KeyBinding> bindings);
  void clear() { bindings_.clear(); }
  const std::vector<KeyBinding>& bindings() const { return bindings_; }

  // `typed`: the keystrokes of a chord so far; `stack`: key contexts, root first.
  KeyMatch match(std::span<const Keystroke> typed, std::span<const KeyContext> stack) const;

  // The binding that would dispatch `action` at the stack: the nearest, then the last bound,
  // that the same keystrokes do not give to another action there.
  const KeyBinding* binding_for_action(const Action& action, std::span<const KeyContext> stack) const;
  // Its keystrokes as text ("ctrl-shift-z", "ctrl-k ctrl-c"), or nothing.
  std::optional<std::string> keystroke_text_for_action(const Action& action,
                                                       std::span<const KeyContext> stack) const;

 private:
  std::vector<KeyBinding> bindings_;
};

}  // namespace ulvo_gui
