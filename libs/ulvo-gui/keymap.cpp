/*
 * Builds key bindings from text and decides which one a sequence of keystrokes selects at a
 * context stack. Matching is a linear scan in the order of binding, where the depth of each
 * candidate settles the winner and a later one takes a tie. The reverse lookup, from action to
 * keystrokes, runs the same match on each candidate so that it reports keystrokes that reach the
 * action.
 */
#include "libs/ulvo-gui/keymap.h"

#include <algorithm>

#include <fmt/format.h>

#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-base/text.h"

namespace ulvo_gui {

ulvo_base::Result<KeyBinding> KeyBinding::make(std::string_view keystrokes, BoxedAction action,
                                               std::string_view context) {
  KeyBinding binding;
  auto parsed = parse_keystrokes(keystrokes);
  if (!parsed) return std::move(parsed).error();
  binding.keystrokes_ = std::move(parsed).value();
  // Blank context text leaves context_ unset, which depth() treats as applying everywhere. The
  // predicate parser would reject such text.
  if (context.find_first_not_of(" \t") != std::string_view::npos) {
    auto predicate = KeyContextPredicate::parse(context);
    if (!predicate) return std::move(predicate).error();
    binding.context_ = std::move(predicate).value();
  }
  binding.action_ = std::move(action);
  return binding;
}

KeyBinding::KeyBinding(std::string_view keystrokes, BoxedAction action, std::string_view context) {
  auto made = make(keystrokes, std::move(action), context);
  // The assignment below needs a value in the result, so it relies on fatal not returning.
  if (!made) ulvo_base::fatal(fmt::format("bad key binding {}: {}", ulvo_base::quoted(keystrokes),
                                          made.error().chain()));
  *this = std::move(made).value();
}

std::size_t KeyBinding::depth(std::span<const KeyContext> stack) const {
  if (!context_) return 1;
  std::size_t depth = context_->depth(stack);
  // The shift by one keeps 1 free for bindings without a predicate: one that holds at the root
  // context alone gets 2 and still beats them.
  return depth == 0 ? 0 : depth + 1;
}

void KeyMap::add(std::vector<KeyBinding> bindings) {
  for (auto& binding : bindings) bindings_.push_back(std::move(binding));
}

namespace {

bool starts_with(std::span<const Keystroke> whole, std::span<const Keystroke> prefix) {
  return whole.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), whole.begin());
}

}  // namespace

// Finds the exact match and the nearest longer chord in one pass. The returned pointer refers into
// bindings_, so adding or clearing bindings invalidates it.
KeyMatch KeyMap::match(std::span<const Keystroke> typed, std::span<const KeyContext> stack) const {
  KeyMatch result;
  std::size_t best_depth = 0;
  std::size_t longest_depth = 0;
  for (const auto& binding : bindings_) {
    const auto& keys = binding.keystrokes();
    if (!starts_with(keys, typed)) continue;
    std::size_t depth = binding.depth(stack);
    if (depth == 0) continue;
    if (keys.size() == typed.size()) {
      // `>=`: of equally near bindings the one bound last wins.
      if (depth >= best_depth) {
        best_depth = depth;
        result.binding = &binding;
      }
    } else {
      longest_depth = std::max(longest_depth, depth);
    }
  }
  // Both results can be set at once. With "ctrl-k" at depth 2 and "ctrl-k ctrl-c" at depth 3, the
  // short binding is returned and pending is true; with the chord at depth 1, pending is false.
  result.pending = longest_depth > 0 && longest_depth >= best_depth;
  return result;
}

const KeyBinding* KeyMap::binding_for_action(const Action& action,
                                             std::span<const KeyContext> stack) const {
  const KeyBinding* best = nullptr;
  std::size_t best_depth = 0;
  for (const auto& binding : bindings_) {
    if (!binding.action()->equals(action)) continue;
    std::size_t depth = binding.depth(stack);
    if (depth == 0 || depth < best_depth) continue;
    // Shadowed where another action wins the same keystrokes: pressing them would not run it.
    auto winner = match(binding.keystrokes(), stack).binding;
    if (winner != &binding && !winner->action()->equals(action)) continue;
    best = &binding;
    best_depth = depth;
  }
  return best;
}

std::optional<std::string> KeyMap::keystroke_text_for_action(const Action& action,
                                                             std::span<const KeyContext> stack) const {
  const KeyBinding* binding = binding_for_action(action, stack);
  if (!binding) return std::nullopt;
  return keystrokes_text(binding->keystrokes());
}

}  // namespace ulvo_gui
