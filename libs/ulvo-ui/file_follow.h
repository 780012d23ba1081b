#pragma once
// Following one file through a watch of its folder, for files other programs replace: a settings
// file another suite application saves, the desktop's settings database. After each burst of the
// file's changes (written, replaced by a rename, removed) one task runs on the UI thread, `settle`
// after the burst's first change; a burst during that task waits for its end.
//
//   auto followed = file_follow::follow_file(file, 150ms, [](AsyncApp cx) { return reload(cx); }, app);
//   if (followed) kept = std::move(*followed);  // dropping it ends the following
//   else log(followed.error().chain());          // the folder cannot be watched

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/subscription.h"
#include "libs/ulvo-gui/task.h"

namespace ulvo_ui::file_follow {

inline constexpr std::string_view kLogTarget = "ulvo_ui::file_follow";

using Changed = std::function<ulvo_gui::Task<>(ulvo_gui::AsyncApp)>;

// The file's folder must stand; the error names it with the cause.
ulvo_base::Result<ulvo_gui::Subscription> follow_file(const std::filesystem::path& file, std::chrono::milliseconds settle,
                                                      Changed changed, ulvo_gui::App& app);

}  // namespace ulvo_ui::file_follow
