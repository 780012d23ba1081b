/*
 * Connects an app to the desktop through Qt, in both directions. Outgoing calls (clipboard, file
 * prompts, opening URLs and folders) go through free functions that look up the `Desktop` held as
 * a global of the `App` and forward to it. A prompt is a coroutine: it opens a dialog whose
 * signals put one answer into a oneshot channel, and awaits the other end on the foreground
 * executor. Incoming open requests reach an event filter on Qt's application object, which hands
 * them to the registered handler; URLs delivered before there is a handler are kept and given to
 * the first one set.
 */
#include "libs/ulvo-gui/desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileOpenEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <utility>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/qt_text.h"

namespace ulvo_gui {

namespace {

constexpr const char* log_target = "ulvo_gui::desktop";

ulvo_base::Error no_prompt() {
  return ulvo_base::Error(ulvo_base::ErrorKind::Unsupported, "file prompts need the application's QApplication");
}

// Rejects a prompt that is still open when the task waiting for it is dropped.
struct OpenDialog {
  // The dialog deletes itself when it closes, perhaps before this struct goes; QPointer then turns
  // null, so the destructor does not touch a deleted dialog.
  QPointer<QFileDialog> dialog;
  ~OpenDialog() {
    if (dialog) dialog->reject();
  }
};

template <class Answer>
auto answer_sender(ulvo_base::OneshotSender<Answer> sender) {
  // Both signal handlers of a dialog hold this one optional, so whichever answers first empties it
  // for the other.
  return std::make_shared<std::optional<ulvo_base::OneshotSender<Answer>>>(std::move(sender));
}

template <class Answer>
void send_once(std::optional<ulvo_base::OneshotSender<Answer>>& sender, Answer answer) {
  // A second answer is dropped. After a choice, the end of the coroutine may still reject a dialog
  // not yet deleted, which would otherwise answer again.
  if (!sender) return;
  std::move(*sender).send(std::move(answer));
  // Moving from the sender leaves the optional engaged; only the reset makes the check above hold.
  sender.reset();
}

QFileDialog* make_dialog(const std::string& start_folder) {
  auto* dialog = new QFileDialog(nullptr, QString(), start_folder.empty() ? QDir::homePath() : to_qt(start_folder));
  // The dialog has no parent and no owning pointer, so closing it is what frees it.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  return dialog;
}

class QtDesktop final : public Desktop {
 public:
  std::optional<std::string> read_clipboard_text() override {
    // `this->` is needed: the local variable already hides the method of the same name in its own
    // initialiser.
    QClipboard* clipboard = this->clipboard();
    if (!clipboard) return std::nullopt;
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasText()) return std::nullopt;
    return data->text().toStdString();
  }

  void write_clipboard_text(std::string text) override {
    if (QClipboard* clipboard = this->clipboard()) clipboard->setText(to_qt(text));
  }

  bool clipboard_has_text() override {
    QClipboard* clipboard = this->clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasText();
  }

  Task<PathsAnswer> prompt_for_paths(PathPromptOptions options, ForegroundExecutor foreground) override {
    // A widget dialog needs a QApplication. The cast gives null both when there is no application
    // object and when it is of a lesser class, and the task then ends with an error before a
    // dialog is made.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) co_return PathsAnswer(no_prompt());
    auto channel = ulvo_base::oneshot_channel<PathsAnswer>();
    auto shared = answer_sender(std::move(channel.first));
    ulvo_base::Receiver<PathsAnswer>& receiver = channel.second;
    // Lives in the coroutine's frame, so dropping the task during the await rejects the dialog.
    // Declared after the channel and the shared sender, it is destroyed before them, and the
    // answer that the rejection sends still finds both alive.
    OpenDialog open{make_dialog(options.start_folder)};
    QFileDialog* dialog = open.dialog;
    // One dialog cannot offer files and folders at once: folders win when both are asked for.
    if (options.directories) {
      dialog->setFileMode(QFileDialog::Directory);
      // With files asked for too, they are shown for orientation but a folder is still what gets
      // chosen. `multiple` counts only in the branch for files.
      dialog->setOption(QFileDialog::ShowDirsOnly, !options.files);
    } else {
      dialog->setFileMode(options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    if (options.prompt) dialog->setLabelText(QFileDialog::Accept, to_qt(*options.prompt));
    QObject::connect(dialog, &QFileDialog::filesSelected, [shared](const QStringList& files) {
      std::vector<std::string> paths;
      for (const QString& file : files) paths.push_back(file.toStdString());
      send_once(*shared, PathsAnswer(std::optional<std::vector<std::string>>(std::move(paths))));
    });
    // Cancelling is a successful answer that holds no paths, distinct from an error.
    QObject::connect(dialog, &QFileDialog::rejected,
                     [shared] { send_once(*shared, PathsAnswer(std::optional<std::vector<std::string>>())); });
    // Returns at once, unlike `exec`, so the event loop keeps running while the coroutine waits.
    // The signals are connected before this, so no answer can be missed.
    dialog->open();
    std::optional<PathsAnswer> answer = co_await foreground.receive(receiver);
    if (!answer) co_return PathsAnswer(ulvo_base::Error(ulvo_base::ErrorKind::Other, "the prompt closed without an answer"));
    co_return std::move(*answer);
  }

  Task<NewPathAnswer> prompt_for_new_path(std::string start_folder, std::string suggested_name,
                                         ForegroundExecutor foreground) override {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) co_return NewPathAnswer(no_prompt());
    auto channel = ulvo_base::oneshot_channel<NewPathAnswer>();
    auto shared = answer_sender(std::move(channel.first));
    ulvo_base::Receiver<NewPathAnswer>& receiver = channel.second;
    OpenDialog open{make_dialog(start_folder)};
    QFileDialog* dialog = open.dialog;
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Accepts a name that does not exist yet, which the modes for existing files refuse.
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!suggested_name.empty()) dialog->selectFile(to_qt(suggested_name));
    QObject::connect(dialog, &QFileDialog::fileSelected, [shared](const QString& file) {
      send_once(*shared, NewPathAnswer(std::optional<std::string>(file.toStdString())));
    });
    QObject::connect(dialog, &QFileDialog::rejected,
                     [shared] { send_once(*shared, NewPathAnswer(std::optional<std::string>())); });
    dialog->open();
    std::optional<NewPathAnswer> answer = co_await foreground.receive(receiver);
    if (!answer) co_return NewPathAnswer(ulvo_base::Error(ulvo_base::ErrorKind::Other, "the prompt closed without an answer"));
    co_return std::move(*answer);
  }

  void open_url(std::string url) override {
    // A failure is only logged; the caller does not learn of it.
    if (!QDesktopServices::openUrl(QUrl(to_qt(url))))
      ulvo_base::log::warn(log_target, "desktop: could not open {}", url);
  }

  void open_folder(std::string path) override {
    // Built from a path, not parsed as a URL: in "/tmp/a#b" parsing would take "b" for a fragment.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(to_qt(path))))
      ulvo_base::log::warn(log_target, "desktop: could not open {}", path);
  }

 private:
  // Null while no application object exists, which the callers treat as a clipboard without text.
  QClipboard* clipboard() const { return qGuiApp ? QGuiApplication::clipboard() : nullptr; }
};

struct DesktopHandle {
  std::shared_ptr<Desktop> desktop;
};

// Passes the desktop's requests to open files (QFileOpenEvent) to the app's handler.
class OpenRequestFilter final : public QObject {
 public:
  explicit OpenRequestFilter(App& app) : app_(app) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The filter sees events of other kinds and for other objects too; those go on their normal
    // way.
    if (event->type() != QEvent::FileOpen) return QObject::eventFilter(watched, event);
    // The URL as text, percent escapes kept: the app decides what a file URL names.
    QUrl url = static_cast<QFileOpenEvent*>(event)->url();
    deliver_open_urls(app_, {url.toString(QUrl::FullyEncoded).toStdString()});
    // Ends the event here, so Qt does not deliver it further.
    return true;
  }

 private:
  App& app_;
};

struct OpenUrlRequests {
  std::shared_ptr<OpenRequestFilter> filter;
  std::shared_ptr<std::function<void(std::vector<std::string>, App&)>> handler;
  // One entry per delivery, in order of arrival, so that batches are not merged.
  std::vector<std::vector<std::string>> waiting;
};

}  // namespace

Desktop& desktop(App& app) {
  if (!app.has_global<DesktopHandle>()) app.set_global(DesktopHandle{std::make_shared<QtDesktop>()});
  // The reference does not keep the desktop alive; the shared pointer in the global does.
  return *app.global<DesktopHandle>().desktop;
}

void set_desktop(App& app, std::shared_ptr<Desktop> desktop) { app.set_global(DesktopHandle{std::move(desktop)}); }

std::optional<std::string> read_clipboard_text(App& app) { return desktop(app).read_clipboard_text(); }
void write_clipboard_text(App& app, std::string text) { desktop(app).write_clipboard_text(std::move(text)); }
bool clipboard_has_text(App& app) { return desktop(app).clipboard_has_text(); }

Task<PathsAnswer> prompt_for_paths(App& app, PathPromptOptions options) {
  return desktop(app).prompt_for_paths(std::move(options), app.foreground());
}

Task<NewPathAnswer> prompt_for_new_path(App& app, std::string start_folder, std::string suggested_name) {
  return desktop(app).prompt_for_new_path(std::move(start_folder), std::move(suggested_name), app.foreground());
}

void open_url(App& app, std::string url) { desktop(app).open_url(std::move(url)); }
void open_folder(App& app, std::string path) { desktop(app).open_folder(std::move(path)); }

void on_open_urls(App& app, std::function<void(std::vector<std::string>, App&)> handler) {
  auto shared = std::make_shared<std::function<void(std::vector<std::string>, App&)>>(std::move(handler));
  std::vector<std::vector<std::string>> waiting;
  app.update_default_global<OpenUrlRequests>([&](OpenUrlRequests& requests, App& owner) {
    // Installed once, however often the handler is replaced. Without an application object yet, a
    // later call tries again.
    if (!requests.filter && QCoreApplication::instance()) {
      requests.filter = std::make_shared<OpenRequestFilter>(owner);
      // Qt does not take ownership of the filter; the global's shared pointer keeps it alive.
      QCoreApplication::instance()->installEventFilter(requests.filter.get());
    }
    requests.handler = shared;
    // Leaves the list empty, so a later handler does not get the same URLs again.
    waiting = std::exchange(requests.waiting, {});
  });
  // Runs after the update of the global has ended, so the handler may itself register or deliver.
  // Each waiting batch is a call and an update of its own.
  for (auto& urls : waiting) app.update([&](App& a) { (*shared)(std::move(urls), a); });
}

void deliver_open_urls(App& app, std::vector<std::string> urls) {
  std::shared_ptr<std::function<void(std::vector<std::string>, App&)>> handler;
  app.update_default_global<OpenUrlRequests>([&](OpenUrlRequests& requests, App&) {
    // Copying the pointer keeps the function alive through the call below, even if it replaces
    // itself by calling `on_open_urls`.
    if (requests.handler) handler = requests.handler;
    else requests.waiting.push_back(urls);
  });
  if (handler) app.update([&](App& a) { (*handler)(std::move(urls), a); });
}

}  // namespace ulvo_gui
