#pragma once
// The desktop-theme folder watcher's callback: it runs on the watcher's thread and only turns
// each event that may have changed the theme into one empty signal for the follower.

#include <string_view>

#include "libs/ulvo-base/channel.h"
#include "libs/ulvo-base/error.h"
#include "libs/ulvo-platform/watch.h"

namespace ulvo_ui::theme::omarchy {

inline constexpr std::string_view kLogTarget = "ulvo_ui::theme::omarchy";

struct Signal {};

// Reading a file is no change, closing one written to is; an error is logged and dropped.
void omarchy_event(ulvo_base::Result<ulvo_platform::watch::WatchEvent> event, ulvo_base::Sender<Signal>& signals);

}  // namespace ulvo_ui::theme::omarchy
