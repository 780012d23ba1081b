#include "libs/ulvo-ui/theme/watch.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "libs/ulvo-base/channel.h"
#include "libs/ulvo-base/files.h"
#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-ui/theme/omarchy.h"
#include "libs/ulvo-ui/theme/omarchy/colors.h"

namespace ulvo_ui::theme::watch {

namespace {

// A colour file is a few dozen lines.
constexpr std::size_t kThemeFileLimit = 1 << 20;

using ulvo_base::Error;
using ulvo_platform::watch::FolderWatcher;

struct Absent {};
using FileText = std::variant<Absent, std::string>;

// The file's text; absent only when the system says it does not exist.
ulvo_base::Result<FileText> read_text(const std::filesystem::path& path) {
  auto bytes = ulvo_base::read_file(path, kThemeFileLimit);
  if (!bytes) {
    const int code = bytes.error().os_code();
    if (code == ENOENT) return FileText(Absent{});
    // The system's text without the path, which the wrapping names; a refusal of the reader's own
    // (no regular file, too large) says it whole.
    Error cause = code != 0 ? Error::from_errno(code) : bytes.error();
    return cause.wrap(ulvo_base::ErrorKind::Other, fmt::format("cannot read {}", path.string()));
  }
  if (!ulvo_base::is_valid_utf8(*bytes)) {
    return Error(ulvo_base::ErrorKind::InvalidData, "the file is not UTF-8")
        .wrap(ulvo_base::ErrorKind::InvalidData, fmt::format("cannot read {}", path.string()));
  }
  return FileText(std::move(*bytes));
}

std::string_view trim(std::string_view text) {
  static constexpr std::string_view kSpace = " \t\r\n\v\f";
  std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::string joined(const std::vector<std::string_view>& names) {
  std::string out;
  for (std::string_view name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

// The theme folder inside D holds the colours, which the desktop may edit in place; it may also
// be replaced by another theme's folder. Watching it again after every change follows the one
// in place now (watching a folder watched already changes nothing).
void watch_theme_folder(FolderWatcher& watcher, const std::filesystem::path& folder) {
  if (auto watched = watcher.watch(folder / "theme"); !watched)
    ulvo_base::log::debug(kLogTarget, "theme: no theme folder to follow: {}", watched.error().chain());
}

struct FolderRead {
  ThemeRead theme;
  bool present = false;  // whether the desktop-theme folder is still there
};

ulvo_gui::Task<void> follow_omarchy(ulvo_base::Receiver<omarchy::Signal> signals, std::shared_ptr<FolderWatcher> watcher,
                                    std::filesystem::path folder, ulvo_gui::AsyncApp cx) {
  for (;;) {
    auto signal = co_await cx.foreground().receive(signals);
    if (!signal) co_return;
    co_await cx.foreground().timer(kSettle);
    while (signals.try_recv()) {
    }
    auto load = [folder, watcher] {
      watch_theme_folder(*watcher, folder);
      std::error_code unknown;
      return FolderRead{load_omarchy_theme(folder), std::filesystem::is_directory(folder, unknown)};
    };
    FolderRead read = co_await cx.background().spawn(load);
    ulvo_gui::App& app = cx.app();
    if (!app.has_global<OmarchyFolder>() || app.global<OmarchyFolder>().present != read.present) {
      app.set_global(OmarchyFolder{read.present});
      app.refresh_windows();
    }
    apply_omarchy_read(std::move(read.theme), app);
  }
}

ulvo_base::Status follow_folder(const std::filesystem::path& folder, ulvo_gui::App& app) {
  auto [sender, receiver] = ulvo_base::unbounded_channel<omarchy::Signal>();
  auto started = FolderWatcher::start(
      [sender = std::move(sender)](auto event) mutable { omarchy::omarchy_event(std::move(event), sender); });
  if (!started) return started.error().wrap("cannot start the file watcher");
  std::shared_ptr<FolderWatcher> watcher = std::move(started).value();
  // The watcher's own error already reads "cannot watch {folder}" with its cause.
  if (auto watched = watcher->watch(folder); !watched) return watched.error();
  watch_theme_folder(*watcher, folder);
  app.spawn([receiver = std::move(receiver), watcher, folder](ulvo_gui::AsyncApp cx) mutable {
       return follow_omarchy(std::move(receiver), std::move(watcher), folder, cx);
     })
      .detach();
  return {};
}

}  // namespace

ThemeRead load_omarchy_theme(const std::filesystem::path& folder) {
  const auto colors_path = folder / "theme" / "colors.toml";
  auto text = read_text(colors_path);
  if (!text) return Unusable{text.error().chain()};
  if (std::holds_alternative<Absent>(*text)) return NoColors{};
  auto name_text = read_text(folder / "theme.name");
  if (!name_text) return Unusable{name_text.error().chain()};
  std::optional<std::string> name;
  if (auto* held = std::get_if<std::string>(&*name_text)) name = std::string(trim(*held));
  struct stat marker {};
  const bool light_marker = ::stat((folder / "theme" / "light.mode").c_str(), &marker) == 0;

  auto unusable = [&](const Error& cause) {
    return Unusable{cause.wrap(fmt::format("{} is not a usable theme", colors_path.string())).chain()};
  };
  auto parsed = omarchy::colors::parse_colors_toml(std::get<std::string>(*text), light_marker);
  if (!parsed) return unusable(parsed.error());
  auto derived = omarchy::colors::omarchy_palette(*parsed);
  if (!derived) return unusable(derived.error());
  return OmarchyState{true, std::move(name), std::move(derived->palette), parsed->is_dark,
                      std::move(derived->missing_colors)};
}

void apply_omarchy_read(ThemeRead read, ulvo_gui::App& app) {
  if (auto* unusable = std::get_if<Unusable>(&read)) {
    ulvo_base::log::error(kLogTarget, "theme: omarchy theme ignored, the current colors stay: {}", unusable->error);
    return;
  }
  if (std::holds_alternative<NoColors>(read)) {
    if (!app.global<OmarchyState>().read) return;
    app.set_global(OmarchyState{});
    ulvo_base::log::info(kLogTarget, "theme: omarchy theme has no colors.toml, Ulvo's own colors again");
    apply_theme(app, false);
    return;
  }
  auto& loaded = std::get<OmarchyState>(read);
  if (!loaded.missing_colors.empty()) {
    ulvo_base::log::warn(kLogTarget, "theme: omarchy {} lacks {}, Ulvo's colors stand in",
                         loaded.name.value_or("unnamed"), joined(loaded.missing_colors));
  }
  // Every good read is applied, changed or not: the desktop rewrote its theme for a reason.
  app.set_global(std::move(loaded));
  apply_theme(app, false);
}

void watch_omarchy(const std::filesystem::path& folder, ulvo_gui::App& app) {
  // At start-up, before the main window: its first frame shows the desktop's colours.
  apply_omarchy_read(load_omarchy_theme(folder), app);
  if (auto followed = follow_folder(folder, app); !followed) {
    ulvo_base::log::error(kLogTarget, "theme: omarchy sync does not follow changes: {}", followed.error().chain());
  }
}

}  // namespace ulvo_ui::theme::watch
