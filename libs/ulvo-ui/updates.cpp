/*
 * Takes the app through an update, from the check to the installed release. One Updates entity
 * holds the state: a check on the background pool sets an offer, the banner's buttons move its
 * phase from Offered through Fetching to Fetched, and a restart notes the package and quits. The
 * quit hook then starts the same executable again as an installer, which waits for this process to
 * end, installs, and reopens the app. A failed install leaves a note in the updates folder that
 * the next start picks up. The tasks work in the background but change the entity through its weak
 * handle.
 */
#include "libs/ulvo-ui/updates.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>

#include "components/src/shell/update.h"
#include "libs/ulvo-base/channel.h"
#include "libs/ulvo-base/files.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/process.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-platform/env.h"
#include "libs/ulvo-platform/logging.h"
#include "libs/ulvo-platform/semver.h"
#include "libs/ulvo-platform/update/digest.h"
#include "libs/ulvo-platform/update/download.h"
#include "libs/ulvo-platform/update/install.h"
#include "libs/ulvo-ui/commands.h"
#include "libs/ulvo-ui/settings.h"

#ifndef ULVO_RELEASE_ENDPOINT
// The forge's latest-release record of the suite; a build may point it elsewhere.
#define ULVO_RELEASE_ENDPOINT "https://releases.ulvo.org/api/v1/repos/ulvo/ulvo-office/releases/latest"
#endif

namespace ulvo_ui::updates {

namespace install = ulvo_platform::update::install;
namespace fs = std::filesystem;
using ulvo_base::Error;
using Tag = UpdatePhase::Tag;

namespace {

// The failure note is one short message.
constexpr std::size_t kFailureNoteLimit = 64 * 1024;

using DownloadResult = ulvo_base::Result<fs::path>;

// Keeps the entity alive as a global of its own. UpdatesHandle, the quit hook and the tasks hold
// weak handles, so without this one the entity would end with init_updates.
struct KeptUpdates {
  ulvo_gui::Entity<Updates> entity;
};
using CheckResult = ulvo_base::Result<std::optional<UpdateOffer>>;

// Dereferences the parse unchecked, so kVersion has to be a valid semantic version.
ulvo_platform::semver::Version build_version() { return *ulvo_platform::semver::parse_version(kVersion); }

// The version alone is not enough: a release published again under the same number with another
// package has a different digest and counts as another offer.
bool same_offer(const UpdateOffer& a, const UpdateOffer& b) {
  return a.version.to_string() == b.version.to_string() && a.url == b.url && a.sha256 == b.sha256;
}

// Shared by the downloaded package and failed.txt, so emptying it for a new download also removes
// an old note.
fs::path updates_folder(const fs::path& app_folder) { return app_folder / "updates"; }

// Background: the manifest named by the environment, else the one of the forge's latest release.
CheckResult find_update(App app) {
  auto manifest = ulvo_platform::env::env_text("ULVO_UPDATE_MANIFEST");
  if (!manifest) {
    auto found = ulvo_platform::update::find_release_manifest(
        ULVO_RELEASE_ENDPOINT, fmt::format("{}.json", ulvo_platform::apps::slug(app)));
    if (!found) return found.error();
    manifest = *found;
  }
  return ulvo_platform::update::check_manifest(build_version(), *manifest);
}

// Background: a fresh download folder, the package streamed into it, then its digest checked
// once more on disk before anything may run it.
DownloadResult download_package(const UpdateOffer& offer, App app, ulvo_base::Sender<float> progress) {
  auto app_folder = ulvo_platform::apps::app_dir(app);
  if (!app_folder) return app_folder.error();
  const fs::path folder = updates_folder(*app_folder);
  std::error_code failed;
  // A folder that does not exist is no error for remove_all, so the first download passes here
  // too.
  fs::remove_all(folder, failed);
  if (failed) return Error(ulvo_base::ErrorKind::Other, fmt::format("cannot empty {}: {}", folder.string(), failed.message()));
  fs::create_directories(folder, failed);
  if (failed) return Error(ulvo_base::ErrorKind::Other, fmt::format("cannot create {}: {}", folder.string(), failed.message()));
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  // Called as bytes arrive. 30 of 120 bytes give 0.25; when the total is unknown or zero the
  // fraction stays 0, which also avoids dividing by zero.
  auto report = [&progress](std::uint64_t received, std::optional<std::uint64_t> total) {
    const float fraction = total && *total > 0 ? static_cast<float>(received) / static_cast<float>(*total) : 0.0f;
    (void)progress.send(fraction);
  };
  auto downloaded = ulvo_platform::update::download::download_update(offer, folder, cancel, {}, report);
  if (!downloaded) return downloaded.error();
  // A successful result without a path means the transfer was stopped, not that it failed.
  if (!*downloaded) return Error(ulvo_base::ErrorKind::Interrupted, "the download was cancelled");
  if (auto verified = ulvo_platform::update::digest::verify_file_sha256(**downloaded, offer.sha256); !verified)
    return verified.error();
  return **downloaded;
}

// The arguments are taken by value because the coroutine outlives the call that started it.
// `manual` plays no part in the check itself; it is carried along to decide how the result is
// reported.
ulvo_gui::Task<void> run_check_task(ulvo_gui::WeakEntity<Updates> updates, bool manual, App app, ulvo_gui::AsyncApp cx) {
  auto check = [app] { return find_update(app); };
  CheckResult result = co_await cx.background().spawn(check);
  updates.update(cx.app(), [&](Updates& state, ulvo_gui::Context<Updates>& ucx) {
    take_check_result(state, std::move(result), manual, ucx);
  });
}

ulvo_gui::Task<void> run_download_task(ulvo_gui::WeakEntity<Updates> updates, UpdateOffer offer, App app,
                                       ulvo_gui::AsyncApp cx) {
  auto [sender, receiver] = ulvo_base::unbounded_channel<float>();
  // The job is copied onto the pool: the sender travels in a slot the running job empties, so
  // the channel closes when the download ends.
  auto slot = std::make_shared<std::optional<ulvo_base::Sender<float>>>(std::move(sender));
  auto download = [offer, app, slot] {
    ulvo_base::Sender<float> progress = std::move(**slot);
    slot->reset();
    return download_package(offer, app, std::move(progress));
  };
  // Started before the loop, so the download and the progress display run side by side.
  ulvo_gui::Task<DownloadResult> running = cx.background().spawn(download);
  for (;;) {
    auto fraction = co_await cx.foreground().receive(receiver);
    // No value means the sender is gone, so this is the loop's normal end. It comes on an early
    // failure too, because download_package owns the sender and drops it on every return.
    if (!fraction) break;
    updates.update(cx.app(), [&](Updates& state, ulvo_gui::Context<Updates>& ucx) {
      // The state may have moved on while the fraction was queued; a late one must not touch
      // another phase.
      if (!state.offer || state.phase.tag != Tag::Fetching) return;
      state.phase.fraction = *fraction;
      ucx.notify();
    });
  }
  // The loop has only shown progress. Success or failure comes from the job itself.
  DownloadResult result = co_await std::move(running);
  updates.update(cx.app(), [&](Updates& state, ulvo_gui::Context<Updates>& ucx) {
    take_download_result(state, offer, std::move(result), ucx);
  });
}

// Reads a decimal number that fits 32 bits, with one optional plus sign: "+12" gives 12, while
// "-1", "++12" and a lone "+" give nothing.
std::optional<std::uint32_t> process_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so the value before the next step is at most 4294967295 and ten
    // times that plus nine cannot overflow 64 bits. 4294967295 passes and 4294967296 is refused.
    if (value > 0xffffffffull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// For the installer run, whose stderr install_update_at_quit appends to the app's log file when
// there is one.
void print_error(const std::string& line) {
  std::fputs((line + "\n").c_str(), stderr);
  std::fflush(stderr);
}

// Reads the note and deletes it, so one failure is reported at one start. No note is the usual
// case and gives nothing, as does any failure to read it. If the deletion fails, the note stays
// and is found again next time.
std::optional<std::string> take_failure_note(App app) {
  auto app_folder = ulvo_platform::apps::app_dir(app);
  if (!app_folder) return std::nullopt;
  const fs::path note = updates_folder(*app_folder) / "failed.txt";
  auto text = ulvo_base::read_file(note, kFailureNoteLimit);
  if (!text) return std::nullopt;
  std::error_code ignored;
  fs::remove(note, ignored);
  return *text;
}

}  // namespace

std::string UpdatePhase::debug() const {
  switch (tag) {
    case Tag::Offered: return "Offered";
    case Tag::Fetching: return fmt::format("Fetching({})", fraction);
    case Tag::Fetched: return fmt::format("Fetched({})", ulvo_base::quoted(package.string()));
  }
  // Reached only by a tag outside the enumeration; the switch covers the named ones.
  return "Offered";
}

// Gives an empty handle when init_updates stopped early and set no global, for instance in a dev
// build, so callers have to test it.
ulvo_gui::Entity<Updates> updates_entity(ulvo_gui::App& app) {
  if (!app.has_global<UpdatesHandle>()) return {};
  return app.global<UpdatesHandle>().entity.upgrade();
}

ulvo_gui::AnyElement Updates::render(ulvo_gui::Window&, ulvo_gui::Context<Updates>& cx) {
  using ulvo_components::shell::update::UpdateBanner;
  using ulvo_components::shell::update::UpdateBannerStage;
  // An empty element stands in for the banner. A dismissed offer stays in the state, so the banner
  // can come back.
  if (!offer || dismissed) return ulvo_gui::AnyElement(ulvo_gui::div());
  const UpdateBannerStage stage = phase.tag == Tag::Offered    ? UpdateBannerStage::available()
                                  : phase.tag == Tag::Fetching ? UpdateBannerStage::downloading(phase.fraction)
                                                               : UpdateBannerStage::ready();
  auto self = cx.weak_entity();
  // Wraps one of the plain step functions as a click handler. The handler is called after render
  // has returned, so it copies the weak handle and the function pointer instead of referring to
  // anything local.
  auto handler = [self](void (*step)(Updates&, ulvo_gui::Context<Updates>&)) {
    return [self, step](const auto&, ulvo_gui::Window&, ulvo_gui::App& app) {
      self.update(app, [step](Updates& state, ulvo_gui::Context<Updates>& ucx) { step(state, ucx); });
    };
  };
  auto banner = UpdateBanner(stage, "update-banner", offer->version.to_string())
                    .on_download(handler(start_download))
                    .on_dismiss(handler(dismiss_banner));
  // The download handler is attached in every phase because start_download turns away a click
  // outside Offered; the restart handler is added once there is a package.
  if (phase.tag == Tag::Fetched) banner = std::move(banner).on_restart(handler(restart_to_install));
  return ulvo_gui::AnyElement(std::move(banner));
}

// Each early return leaves UpdatesHandle unset, and that is what switches updates off for the run:
// updates_entity then finds nothing and a manual check does nothing.
void init_updates(App app, ulvo_gui::App& cx) {
  auto bundle = install::running_app_bundle();
  if (!bundle) {
    ulvo_base::log::warn(kLogTarget, "update: the running app is not found: {}", bundle.error().chain());
    return;
  }
  if (!*bundle) {
    ulvo_base::log::info(kLogTarget, "update: a dev build; no check");
    return;
  }
  auto managed = install::is_package_managed();
  if (!managed) {
    ulvo_base::log::warn(kLogTarget, "update: {}", managed.error().chain());
    return;
  }
  if (*managed) {
    ulvo_base::log::info(kLogTarget, "update: the package manager updates this app");
    return;
  }
  // The values follow the field order of Updates. take_failure_note deletes the note it reads, so
  // it runs after the early returns, and a run without updates leaves the note where it is.
  auto updates = cx.new_entity<Updates>(Updates{**bundle, std::nullopt, {}, std::nullopt, take_failure_note(app), false, app});
  register_updates_quit_hook(cx, updates.downgrade()).detach();
  // The handle others read is weak; the entity lives as long as the application.
  cx.set_global(UpdatesHandle{updates.downgrade()});
  cx.set_global(KeptUpdates{updates});
  // The setting governs the launch check alone; check_for_updates does not look at it.
  if (cx.global<settings::Current>().settings.check_updates) {
    updates.update(cx, [](Updates& state, ulvo_gui::Context<Updates>& ucx) { start_check(state, false, ucx); });
  } else {
    ulvo_base::log::info(kLogTarget, "update: no check at launch; it is off in settings");
  }
}

void check_for_updates(ulvo_gui::App& cx) {
  if (auto updates = updates_entity(cx))
    updates.update(cx, [](Updates& state, ulvo_gui::Context<Updates>& ucx) { start_check(state, true, ucx); });
}

void start_check(Updates& updates, bool manual, ulvo_gui::Context<Updates>& cx) {
  // Once a package is being fetched or is ready, no new check starts. A manual request then brings
  // back a dismissed banner, so the user still gets an answer.
  if (updates.offer && updates.phase.tag != Tag::Offered) {
    ulvo_base::log::info(kLogTarget, "update: a release is already on its way");
    if (manual) {
      updates.dismissed = false;
      cx.notify();
    }
    return;
  }
  auto self = cx.weak_entity();
  // Copied out because the spawned task runs after this call, when the reference to the state may
  // no longer be used.
  const App app = updates.app;
  cx.app().spawn([self, manual, app](ulvo_gui::AsyncApp async) { return run_check_task(self, manual, app, async); })
      .detach();
}

// Someone who asked gets a notice for a failure or for no news, while the launch check writes both
// to the log. A default UpdateNotice, without a text, stands for "nothing newer".
void take_check_result(Updates& updates, CheckResult result, bool manual, ulvo_gui::Context<Updates>& cx) {
  if (!result) {
    const std::string text = result.error().chain();
    if (manual) cx.emit(UpdateNotice{text});
    else ulvo_base::log::warn(kLogTarget, "update: the launch check failed: {}", text);
    return;
  }
  if (!*result) {
    if (manual) cx.emit(UpdateNotice{});
    else ulvo_base::log::info(kLogTarget, "update: nothing newer at launch");
    return;
  }
  // A download under way or done keeps its offer.
  if (updates.offer && updates.phase.tag != Tag::Offered) return;
  // The outer dereference opens the result and the inner one the optional; both were tested above.
  updates.offer = std::move(**result);
  updates.phase = UpdatePhase{};
  // An earlier dismissal does not carry over: a check that finds a release shows the banner again.
  updates.dismissed = false;
  cx.notify();
}

void start_download(Updates& updates, ulvo_gui::Context<Updates>& cx) {
  if (!updates.offer || updates.phase.tag != Tag::Offered) return;
  // Set before the task starts, so a second click finds Fetching and is turned away by the guard
  // above.
  updates.phase = UpdatePhase{Tag::Fetching, 0.0f, {}};
  cx.notify();
  auto self = cx.weak_entity();
  // The copy travels with the task and comes back to take_download_result, which compares it with
  // the offer held by then.
  UpdateOffer offer = *updates.offer;
  const App app = updates.app;
  cx.app().spawn([self, offer, app](ulvo_gui::AsyncApp async) { return run_download_task(self, offer, app, async); })
      .detach();
}

void dismiss_banner(Updates& updates, ulvo_gui::Context<Updates>& cx) {
  // Hides the banner and nothing more. A running download goes on, and its result does not bring
  // the banner back; a manual check does.
  updates.dismissed = true;
  cx.notify();
}

void take_download_result(Updates& updates, const UpdateOffer& downloaded, DownloadResult result,
                          ulvo_gui::Context<Updates>& cx) {
  // The offer may have changed while the download ran, and a package must not be filed under
  // another release.
  if (!updates.offer || !same_offer(*updates.offer, downloaded)) {
    ulvo_base::log::warn(kLogTarget, "update: a download for another release was dropped");
    return;
  }
  if (result) {
    updates.phase = UpdatePhase{Tag::Fetched, 1.0f, std::move(*result)};
  } else {
    // Back to Offered, so the banner offers the download again after the notice.
    updates.phase = UpdatePhase{};
    cx.emit(UpdateNotice{result.error().chain()});
  }
  ulvo_base::log::info(kLogTarget, "update: {} is {}", updates.offer->version.to_string(), updates.phase.debug());
  cx.notify();
}

void restart_to_install(Updates& updates, ulvo_gui::Context<Updates>& cx) {
  if (!updates.offer || updates.phase.tag != Tag::Fetched) return;
  // Only noted here. The package is started from the quit hook, and nothing in this function takes
  // the note back, so the next quit to run the hooks installs it.
  updates.install_package = updates.phase.package;
  // Quitting runs the quit hooks, which update this entity: not from inside its update.
  ulvo_gui::App& app = cx.app();
  app.foreground().post([&app] { commands::quit_app(app); });
}

void install_update_at_quit(Updates& updates) {
  // Taking the package out empties the field, so a second run of the hook starts no second
  // installer.
  auto package = std::exchange(updates.install_package, std::nullopt);
  if (!package) return;
  auto started = [&]() -> ulvo_base::Status {
    // The installer is this same program, started again with kInstallerFlag.
    auto executable = ulvo_base::read_link("/proc/self/exe");
    if (!executable) return executable.error().wrap("cannot find the running executable");
    ulvo_base::Command command;
    command.program = *executable;
    // run_update_installer expects exactly these four arguments in this order: flag, package, app
    // to replace, and the process to wait for.
    command.args = {std::string(kInstallerFlag), package->string(), updates.running_app.string(),
                    std::to_string(::getpid())};
    command.in = ulvo_base::Stdio::Null;
    command.out = ulvo_base::Stdio::Null;
    command.err = ulvo_base::Stdio::Null;
    if (auto log = ulvo_platform::logging::log_path()) command.err_append = log->string();
    // In a session of its own the installer does not end with the terminal session of the app that
    // is quitting.
    command.new_session = true;
    auto child = ulvo_base::spawn(command);
    if (!child) return child.error();
    // The installer waits for this process to exit, so waiting for it here would leave each
    // waiting for the other.
    child->detach();
    return {};
  }();
  if (!started) {
    ulvo_base::log::error(kLogTarget, "update: the installer did not start: {}", started.error().chain());
    return;
  }
  ulvo_base::log::info(kLogTarget, "update: installs after this quit");
}

ulvo_gui::Subscription register_updates_quit_hook(ulvo_gui::App& cx, ulvo_gui::WeakEntity<Updates> updates) {
  return cx.on_quit([updates](ulvo_gui::App& app) {
    updates.update(app, [](Updates& state, ulvo_gui::Context<Updates>&) { install_update_at_quit(state); });
  });
}

// The first value says whether the arguments were an installer call; if not, the caller carries on
// with a normal start. The second is the exit code: 0 for success, 1 when the install or the
// reopening failed, 2 for a bad process number.
std::pair<bool, int> run_update_installer(App app, std::span<const std::string> arguments) {
  if (arguments.size() != 4 || arguments[0] != kInstallerFlag) return {false, 0};
  auto pid = process_number(arguments[3]);
  if (!pid) {
    print_error(fmt::format("update: {} is not a process number", arguments[3]));
    return {true, 2};
  }
  // The app's files are replaced only after the old process has ended, since it may still be using
  // them.
  install::wait_for_exit(static_cast<pid_t>(*pid));
  bool failed = false;
  if (auto installed = install::install_update(arguments[1], arguments[2]); !installed) {
    failed = true;
    print_error(fmt::format("update: the install failed: {}", installed.error().chain()));
    auto app_folder = ulvo_platform::apps::app_dir(app);
    ulvo_base::Status noted = app_folder ? write_update_failure(installed.error(), *app_folder)
                                         : ulvo_base::Status(app_folder.error());
    if (!noted) print_error(fmt::format("update: the failure note was not written: {}", noted.error().chain()));
  }
  // Runs after a failed install too, so the user gets an app back either way, and its start finds
  // the note just written.
  if (auto reopened = install::reopen_after_update(arguments[2]); !reopened) {
    failed = true;
    print_error(fmt::format("update: the app did not reopen: {}", reopened.error().chain()));
  }
  return {true, failed ? 1 : 0};
}

// Creates the folder first, because a failure can come when it is not there; an existing one is no
// error. An older note is overwritten, not added to.
ulvo_base::Status write_update_failure(const Error& error, const fs::path& app_folder) {
  const fs::path folder = updates_folder(app_folder);
  std::error_code failed;
  fs::create_directories(folder, failed);
  if (failed) return Error(ulvo_base::ErrorKind::Other, fmt::format("cannot create {}: {}", folder.string(), failed.message()));
  const fs::path note = folder / "failed.txt";
  std::ofstream out(note, std::ios::binary | std::ios::trunc);
  // The next start shows the note in a sentence of its own: the message, not the causes under it.
  out << error.text();
  // Closed before the test because the text is buffered: a full disk may show up only when the
  // stream is flushed.
  out.close();
  if (!out) return Error(ulvo_base::ErrorKind::Other, fmt::format("cannot write {}", note.string()));
  return {};
}

}  // namespace ulvo_ui::updates
