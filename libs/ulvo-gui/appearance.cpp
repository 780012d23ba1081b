#include "libs/ulvo-gui/appearance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>

#include <cstdlib>
#include <memory>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/process.h"
#include "libs/ulvo-base/session_bus.h"
#include "libs/ulvo-base/text.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/session_bus.h"
#include "libs/ulvo-gui/window.h"

namespace ulvo_gui {

namespace {

constexpr const char* log_target = "ulvo_gui::appearance";
const QString portal_service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portal_path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portal_interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance_namespace = QStringLiteral("org.freedesktop.appearance");
const QString color_scheme_key = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants, depending on its version.
std::optional<std::uint32_t> unwrap_color_scheme(QVariant value) {
  for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>();
       ++depth)
    value = qvariant_cast<QDBusVariant>(value).variant();
  bool ok = false;
  std::uint32_t scheme = value.toUInt(&ok);
  if (!ok) return std::nullopt;
  return scheme;
}

// Follows the portal's colour scheme: one Read at the start, then the SettingChanged signal.
class PortalFollower final : public QObject {
  Q_OBJECT

 public:
  PortalFollower(std::function<void(WindowAppearance)> changed, std::function<void()> failed)
      : changed_(std::move(changed)), failed_(std::move(failed)) {}

  // False when there is no bus to ask; a portal that does not answer calls `failed` later. The
  // bus is connected to already (see `connect_portal`).
  bool start() {
    if (!QCoreApplication::instance()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    bus.connect(portal_service, portal_path, portal_interface, QStringLiteral("SettingChanged"), this,
                SLOT(setting_changed(QString,QString,QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(portal_service, portal_path, portal_interface,
                                                       QStringLiteral("Read"));
    read << appearance_namespace << color_scheme_key;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
      call->deleteLater();
      QDBusPendingReply<QDBusVariant> reply = *call;
      std::optional<std::uint32_t> scheme;
      if (!reply.isError()) scheme = unwrap_color_scheme(QVariant::fromValue(reply.value()));
      if (!scheme) {
        ulvo_base::log::debug(log_target, "appearance: the desktop portal did not answer: {}",
                              reply.error().message().toStdString());
        failed_();
        return;
      }
      changed_(portal_color_scheme(*scheme));
    });
    return true;
  }

 private Q_SLOTS:
  void setting_changed(const QString& name_space, const QString& key, const QDBusVariant& value) {
    if (name_space != appearance_namespace || key != color_scheme_key) return;
    if (auto scheme = unwrap_color_scheme(QVariant::fromValue(value))) changed_(portal_color_scheme(*scheme));
  }

 private:
  std::function<void(WindowAppearance)> changed_;
  std::function<void()> failed_;
};

std::optional<WindowAppearance> read_gsettings(std::string program) {
  ulvo_base::Command command;
  command.program = std::move(program);
  command.args = {"get", "org.gnome.desktop.interface", "color-scheme"};
  command.env_set = ulvo_base::desktop_reader_env();
  auto output = ulvo_base::run(command, std::nullopt,
                               std::chrono::duration_cast<std::chrono::milliseconds>(gsettings_time_limit));
  if (!output) {
    ulvo_base::log::debug(log_target, "appearance: gsettings did not run: {}", output.error().chain());
    return std::nullopt;
  }
  if (!output->status.success()) {
    ulvo_base::log::debug(log_target, "appearance: gsettings failed: {}", output->status.describe());
    return std::nullopt;
  }
  return parse_gsettings_color_scheme(output->out);
}

struct AppearanceState {
  WindowAppearance current = WindowAppearance::Light;
  // The desktop answered (or could not): observers hear the first reading only then, so that a
  // dark desktop does not start light.
  bool known = false;
  bool following = false;
  // Shared so that the global stays copyable; destroyed with the app, which ends the followers.
  struct Followers {
    std::unique_ptr<PortalFollower> portal;
    std::optional<Task<>> connecting;
    std::optional<Task<>> reading;
    std::optional<Subscription> settings_file;  // the follow of the file gsettings reads
  };
  std::shared_ptr<Followers> followers;
};

void set_appearance(App& app, WindowAppearance appearance) {
  const auto& state = app.default_global<AppearanceState>();
  if (state.known && state.current == appearance) return;
  app.update_global<AppearanceState>([&](AppearanceState& changed, App&) {
    changed.current = appearance;
    changed.known = true;
  });
}

void no_answer(App& app) {
  if (app.default_global<AppearanceState>().known) return;
  app.update_global<AppearanceState>([](AppearanceState& changed, App&) { changed.known = true; });
}

Task<std::optional<WindowAppearance>> ask_gsettings(AsyncApp cx, std::string program) {
  auto job = [program] { return read_gsettings(program); };
  co_return co_await cx.background().spawn(job);
}

Task<> ask_again(AsyncApp cx, std::string program) {
  std::optional<WindowAppearance> read = co_await ask_gsettings(cx, std::move(program));
  if (read) set_appearance(cx.app(), *read);
}

// Follows the file gsettings reads, then asks it once; after that gsettings runs only when the
// file changed, never on a timer.
Task<> follow_gsettings(AsyncApp cx, std::weak_ptr<AppearanceState::Followers> weak, AppearanceSources sources) {
  if (sources.follow_file) {
    // Followed before the first reading, so that no change after it goes unseen.
    auto followed = sources.follow_file(sources.settings_file,
                                        [program = sources.gsettings](AsyncApp ax) { return ask_again(ax, program); });
    auto followers = weak.lock();
    if (!followers) co_return;
    if (followed) {
      followers->settings_file.emplace(std::move(followed).value());
    } else {
      ulvo_base::log::info(log_target, "appearance: the colour scheme is read once: {}", followed.error().chain());
    }
  }
  std::optional<WindowAppearance> read = co_await ask_gsettings(cx, sources.gsettings);
  if (read) {
    set_appearance(cx.app(), *read);
    co_return;
  }
  // No setting to follow on this desktop: light it stays.
  ulvo_base::log::info(log_target, "appearance: no colour scheme from the desktop, light assumed");
  no_answer(cx.app());
  if (auto followers = weak.lock()) followers->settings_file.reset();
}

void start_gsettings(App& app, const std::shared_ptr<AppearanceState::Followers>& followers, AppearanceSources sources) {
  followers->reading.reset();
  followers->settings_file.reset();
  std::weak_ptr<AppearanceState::Followers> weak = followers;
  followers->reading.emplace(
      app.spawn([weak, sources = std::move(sources)](AsyncApp cx) { return follow_gsettings(cx, weak, sources); }));
}

// Connecting to the session bus is a round trip to it (longer on a busy bus): it is made off the
// UI thread, and the portal is asked once it stands; without it the desktop's setting is read
// through gsettings.
Task<> connect_portal(AsyncApp cx, std::weak_ptr<AppearanceState::Followers> weak, AppearanceSources sources) {
  auto connect = [] { return QDBusConnection::sessionBus().isConnected(); };
  const bool connected = co_await cx.background().spawn(connect);
  auto followers = weak.lock();
  if (!followers) co_return;
  if (connected && followers->portal->start()) co_return;
  followers->portal.reset();
  start_gsettings(cx.app(), followers, std::move(sources));
}

}  // namespace

std::optional<WindowAppearance> parse_gsettings_color_scheme(std::string_view output) {
  std::string_view value = ulvo_base::trim_unicode_whitespace(output);
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') value = value.substr(1, value.size() - 2);
  if (value == "prefer-dark") return WindowAppearance::Dark;
  if (value == "prefer-light" || value == "default") return WindowAppearance::Light;
  return std::nullopt;
}

WindowAppearance portal_color_scheme(std::uint32_t value) {
  return value == 1 ? WindowAppearance::Dark : WindowAppearance::Light;
}

std::filesystem::path dconf_user_file() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config == '/') return std::filesystem::path(config) / "dconf" / "user";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : "") / ".config" / "dconf" / "user";
}

void follow_system_appearance(App& app, AppearanceSources sources) {
  auto followers = std::make_shared<AppearanceState::Followers>();
  app.update_default_global<AppearanceState>([&](AppearanceState& state, App&) {
    state.following = true;
    state.followers = followers;
  });
  std::weak_ptr<AppearanceState::Followers> weak = followers;
  App* owner = &app;
  // Without a bus the portal is not tried at all, so that nothing tries to start a bus.
  if (sources.portal && QCoreApplication::instance() && session_bus_available()) {
    followers->portal = std::make_unique<PortalFollower>(
        [owner](WindowAppearance appearance) { set_appearance(*owner, appearance); },
        [owner, weak, sources] {
          if (auto alive = weak.lock()) start_gsettings(*owner, alive, sources);
        });
    followers->connecting.emplace(app.spawn([weak, sources](AsyncApp cx) { return connect_portal(cx, weak, sources); }));
    return;
  }
  start_gsettings(app, followers, std::move(sources));
}

WindowAppearance system_appearance(App& app) {
  if (!app.default_global<AppearanceState>().following) follow_system_appearance(app);
  return app.global<AppearanceState>().current;
}

WindowAppearance window_appearance(Window& window) { return system_appearance(window.app()); }

Subscription observe_window_appearance(Window& window, std::function<void(Window&, App&)> fn) {
  App& app = window.app();
  system_appearance(app);  // starts following
  struct Observer {
    WindowId window;
    std::function<void(Window&, App&)> fn;
    std::optional<WindowAppearance> told;
    // Tells the window of the appearance when it is known and differs from what it was told.
    void deliver(App& app) {
      const auto& state = app.global<AppearanceState>();
      if (!state.known || told == state.current) return;
      told = state.current;
      if (Window* open = find_window(app, window)) fn(*open, app);
    }
  };
  auto observer = std::make_shared<Observer>(Observer{window.id(), std::move(fn), std::nullopt});
  Subscription observed = app.observe_global<AppearanceState>([observer](App& changed) { observer->deliver(changed); });
  // The first reading, once the caller has stored the subscription.
  std::weak_ptr<Observer> first = observer;
  app.foreground().post([first, owner = &app] {
    if (auto alive = first.lock()) owner->update([&](App& a) { alive->deliver(a); });
  });
  return Subscription([observed = std::make_shared<Subscription>(std::move(observed)), observer]() mutable {
    observed->reset();
    observer.reset();
  });
}

}  // namespace ulvo_gui

#include "appearance.moc"
