#include "libs/ulvo-gui/application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "libs/ulvo-gui/background_pool.h"
#include "libs/ulvo-gui/session_bus.h"

namespace ulvo_gui {

namespace {

// Process-wide and never dropped: Qt's own pool is waited for when the application ends, so one
// job that never returns would keep the process from ending after the user quit.
BackgroundPool& program_pool() {
  static BackgroundPool* pool = new BackgroundPool(std::max(2u, std::thread::hardware_concurrency()));
  return *pool;
}

// Posted work runs from a queued call on the UI thread; timers are one precise QTimer armed
// for the earliest deadline.
class QtSchedulerDriver final : public SchedulerDriver {
 public:
  QtSchedulerDriver() : receiver_(new QObject), timer_(new QTimer) {
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
  }
  ~QtSchedulerDriver() override { stop(); }

  void attach(Scheduler& scheduler) override {
    scheduler_ = &scheduler;
    QObject::connect(timer_, &QTimer::timeout, receiver_, [this] { scheduler_->fire_due_timers(); });
  }

  Instant now() const override { return Clock::now(); }

  void wake() override {
    // Called under the scheduler's lock, so `stop` cannot run in between.
    QMetaObject::invokeMethod(receiver_, [this] { scheduler_->run_posted(); }, Qt::QueuedConnection);
  }

  void arm_timer(std::optional<Instant> deadline) override {
    if (!timer_) return;
    if (!deadline) {
      timer_->stop();
      return;
    }
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now());
    timer_->start(static_cast<int>(std::max<std::int64_t>(0, wait.count())));
  }

  void run_in_background(std::function<void()> job) override {
    program_pool().start(std::move(job));
  }

  void stop() override {
    delete timer_;
    timer_ = nullptr;
    delete receiver_;  // drops queued calls that have not run
    receiver_ = nullptr;
  }

 private:
  Scheduler* scheduler_ = nullptr;
  QObject* receiver_;
  QTimer* timer_;
};

class QtAppPlatform final : public AppPlatform {
 public:
  void quit() override { QCoreApplication::exit(0); }

  void activate() override {
    QWindow* window = QGuiApplication::focusWindow();
    if (!window) {
      for (QWindow* candidate : QGuiApplication::topLevelWindows()) {
        if (candidate->isVisible()) {
          window = candidate;
          break;
        }
      }
    }
    if (!window) return;
    window->raise();
    window->requestActivate();
  }
};

// Qt ends the process with an abort when it cannot open its platform. While the application is
// made, what Qt says is kept, and its last word before that abort goes to the failure handler.
class PlatformOpening {
 public:
  explicit PlatformOpening(Application::PlatformFailure on_failure) {
    std::lock_guard lock(mutex());
    failure() = std::move(on_failure);
    said().clear();
    previous() = qInstallMessageHandler(&PlatformOpening::heard);
  }
  ~PlatformOpening() {
    std::lock_guard lock(mutex());
    qInstallMessageHandler(previous());
    failure() = nullptr;
  }
  PlatformOpening(const PlatformOpening&) = delete;
  PlatformOpening& operator=(const PlatformOpening&) = delete;

 private:
  static void heard(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    Application::PlatformFailure fail;
    std::string reason;
    {
      std::lock_guard lock(mutex());
      if (type == QtFatalMsg && failure()) {
        fail = failure();
        reason = said().empty() ? message.toStdString() : said() + "; " + message.toStdString();
      } else if (type == QtWarningMsg || type == QtCriticalMsg) {
        if (!said().empty()) said() += "; ";
        said() += message.trimmed().toStdString();
      }
      if (previous() && !fail) previous()(type, context, message);
    }
    if (fail) fail(reason);
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static Application::PlatformFailure& failure() {
    static Application::PlatformFailure f;
    return f;
  }
  static std::string& said() {
    static std::string s;
    return s;
  }
  static QtMessageHandler& previous() {
    static QtMessageHandler p = nullptr;
    return p;
  }
};

// A signal handler may do almost nothing: it writes the signal's number to a pipe that the loop
// watches, and the loop does the rest.
int signal_pipe[2] = {-1, -1};

void note_signal(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  (void)!::write(signal_pipe[1], &number, 1);
  errno = saved;
}

std::string_view termination_name(int signal) {
  switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "SIGINT";
  }
}

}  // namespace

struct Application::Qt {
  Qt(int& argc, char** argv) : application(argc, argv) { no_bus_launch.settle(); }
  // Made before the application, whose making and first loop may ask for the session bus.
  NoBusLaunch no_bus_launch;
  // A QApplication rather than a QGuiApplication: the file prompts need it.
  QApplication application;
};

Application::Application(int& argc, char** argv, PlatformFailure on_platform_failure)
    : qt_([&] {
        PlatformOpening opening(std::move(on_platform_failure));
        return std::make_unique<Qt>(argc, argv);
      }()),
      app_(std::make_unique<App>(std::make_unique<QtSchedulerDriver>(), std::make_unique<QtAppPlatform>())) {
  // The loop can also end without `App::quit` (a session ending); the hooks run all the same.
  QObject::connect(&qt_->application, &QCoreApplication::aboutToQuit, [this] { app_->quit(); });
}

Application::~Application() {
  app_.reset();
  qt_.reset();
}

void Application::on_termination_signals(std::function<void(App&, std::string_view name)> on_signal) {
  if (signal_pipe[0] < 0 && ::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &qt_->application);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this, on_signal = std::move(on_signal)] {
    unsigned char number = 0;
    while (::read(signal_pipe[0], &number, 1) == 1) on_signal(*app_, termination_name(number));
  });
  struct sigaction action {};
  action.sa_handler = note_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
}

int Application::run(std::function<void(App&)> on_launch) {
  app_->foreground().post([this, on_launch = std::move(on_launch)] { on_launch(*app_); });
  return QCoreApplication::exec();
}

}  // namespace ulvo_gui
