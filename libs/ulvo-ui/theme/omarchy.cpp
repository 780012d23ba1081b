#include "libs/ulvo-ui/theme/omarchy.h"

#include "libs/ulvo-base/log.h"

namespace ulvo_ui::theme::omarchy {

void omarchy_event(ulvo_base::Result<ulvo_platform::watch::WatchEvent> event, ulvo_base::Sender<Signal>& signals) {
  if (!event) {
    ulvo_base::log::warn(kLogTarget, "theme: watching omarchy failed: {}", event.error().chain());
    return;
  }
  if (!ulvo_platform::watch::counts_as_change(event->kind)) return;
  // The follower may be gone at shut-down; nothing is lost then.
  (void)signals.send(Signal{});
}

}  // namespace ulvo_ui::theme::omarchy
