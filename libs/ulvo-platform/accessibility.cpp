/*
 * Decides whether to reduce animations by weighing an environment flag, the suite's setting and
 * the desktop's answer, in that order. The desktop is asked by running an external program, and
 * whatever goes wrong there counts as no answer rather than an error. When none of the three
 * decides, the result is full motion.
 */
#include "libs/ulvo-platform/accessibility.h"

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/process.h"
#include "libs/ulvo-base/session_bus.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-platform/env.h"

namespace ulvo_platform::accessibility {

namespace {
constexpr std::string_view kTarget = "ulvo_platform::accessibility";
}  // namespace

std::optional<bool> desktop_reduce_motion(const DesktopProbe& probe) {
  ulvo_base::Command command;
  command.program = probe.program;
  command.args = {"get", "org.gnome.desktop.interface", "enable-animations"};
  command.env_set = ulvo_base::desktop_reader_env();
  command.in = ulvo_base::Stdio::Null;
  command.out = ulvo_base::Stdio::Piped;
  command.err = ulvo_base::Stdio::Piped;
  // Its own session, so that a time-out kills whatever it started as well.
  command.new_session = true;
  auto output = ulvo_base::run(command, std::nullopt, probe.limit);
  if (!output) {
    ulvo_base::log::debug(kTarget, "accessibility: gsettings did not run: {}", output.error().chain());
    return std::nullopt;
  }
  if (!output->status.success()) {
    ulvo_base::log::debug(kTarget, "accessibility: gsettings has no enable-animations key");
    return std::nullopt;
  }
  std::string text = ulvo_base::utf8_lossy(output->out);
  std::string_view answer = ulvo_base::trim_unicode_whitespace(text);
  // The key says whether animations are on, so the answer is turned round: "true" gives false,
  // full motion. Other text counts as no answer.
  if (answer == "true") return false;
  if (answer == "false") return true;
  return std::nullopt;
}

bool reduce_motion(settings::Motion motion, const DesktopProbe& probe) {
  env::Flag flag = env::env_flag("ULVO_REDUCE_MOTION");
  // Asked before anything is weighed, on every call.
  std::optional<bool> desktop = desktop_reduce_motion(probe);
  // A flag that is set but not Yes means full motion, even when the setting is Reduce.
  if (flag != env::Flag::Unset) return flag == env::Flag::Yes;
  if (motion == settings::Motion::Reduce) return true;
  if (motion == settings::Motion::Full) return false;
  if (desktop) return *desktop;
  ulvo_base::log::info(kTarget, "accessibility: no reduce-motion setting found, using full motion");
  return false;
}

}  // namespace ulvo_platform::accessibility
