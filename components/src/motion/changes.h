#pragma once
// The change counter: how often the value a stateless widget draws has changed since the widget
// was first shown. A widget rebuilt from its owner's value on every frame cannot tell a change
// from a first render by itself; it asks here once per render and animates only when the count
// is above 0, keying the animation by the count so that every change starts it afresh.
//
//   std::uint64_t n = change_count(ElementId(id, "changes"), checked, window, app);
//   if (n > 0) with_animation(ElementId("switch-thumb", static_cast<std::int64_t>(n)), …)

#include <cstdint>
#include <utility>

#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/element_id.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_components::motion::changes {

// Kept in the window's keyed state under the caller's compound id (its own id and a child name).
template <class T>
struct Changes {
  std::uint64_t count = 0;  // changes seen; never decreases
  T value;                  // the value drawn last
};

// The number of changes of `value` under `id`: 0 on the first render, +1 on every render whose
// value differs from the one drawn before. Only rendered values count: a value flipped and
// flipped back between two frames is no change.
template <class T>
std::uint64_t change_count(ulvo_gui::ElementId id, const T& value, ulvo_gui::Window& window, ulvo_gui::App& app) {
  auto changes = window.use_keyed_state<Changes<T>>(id, Changes<T>{0, value});
  // No notify: the widget asking is already rendering this frame.
  return changes.update(app, [&](Changes<T>& seen, ulvo_gui::Context<Changes<T>>&) {
    if (!(seen.value == value)) {
      seen.value = value;
      ++seen.count;
    }
    return seen.count;
  });
}

}  // namespace ulvo_components::motion::changes
