/*
 * Opens, draws and closes windows on top of Qt. Opening one registers a `Window`, attaches a
 * `QtSurface` and builds the root view, after which Qt's events reach it through `PlatformWindow`.
 * Requests for a frame mark the window dirty and share one scheduled deadline; when it comes, the
 * element tree is laid out, prepainted and painted into a scene, which the surface presents
 * through OpenGL or a raster backing store. Closing has two steps: the surface closes at once, but
 * the `Window` object is removed only when the handlers and platform events that may still use it
 * are done.
 */
#include "libs/ulvo-gui/window.h"

#include <QBackingStore>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "libs/ulvo-base/log.h"
#include "libs/ulvo-base/panic.h"
#include "libs/ulvo-gui/div.h"
#include "libs/ulvo-gui/interaction.h"
#include "libs/ulvo-gui/platform_input.h"
#include "libs/ulvo-gui/renderer.h"
#include "libs/ulvo-gui/view.h"
#include "libs/ulvo-gui/window_bounds.h"
#include "libs/ulvo-gui/window_services.h"
#include "libs/ulvo-gui/window_surface.h"

namespace ulvo_gui {

namespace {

struct WindowRegistry {
  struct State {
    std::vector<std::unique_ptr<Window>> windows;
    // Ids only count up, so the id of a closed window is not given to a later one, and a stale id
    // simply finds nothing.
    WindowId next_id = 1;
    // A count rather than a flag, so that nested `HandlingInput` scopes don't end each other
    // early.
    int handling_input = 0;
  };
  std::shared_ptr<State> state = std::make_shared<State>();
};

struct TextSystemHandle {
  std::shared_ptr<TextSystem> system = std::make_shared<TextSystem>();
};

struct AssetSourceHandle {
  std::shared_ptr<const AssetSource> source;
};

// The QWindow of a surface: tells the window of its size, exposure and close requests.
class PlatformWindow final : public QWindow {
 public:
  PlatformWindow(ulvo_gui::Window& window, bool opengl) : window_(window) {
    // Qt reads the surface type when it creates the native window, so it is set here, before
    // anything shows the window.
    setSurfaceType(opengl ? QSurface::OpenGLSurface : QSurface::RasterSurface);
    QObject::connect(this, &QWindow::activeChanged, this, [this] { window_.set_active(isActive()); });
  }

 protected:
  // `present` draws nothing while the window is not exposed, so becoming visible needs a fresh
  // frame.
  void exposeEvent(QExposeEvent*) override {
    if (isExposed()) window_.refresh();
  }
  void resizeEvent(QResizeEvent* event) override {
    window_.resized({static_cast<float>(event->size().width()), static_cast<float>(event->size().height())},
                    static_cast<float>(devicePixelRatio()));
    report_platform_window_bounds(window_, *this);
  }
  void moveEvent(QMoveEvent*) override { report_platform_window_bounds(window_, *this); }
  bool event(QEvent* event) override {
    // A handler of this event may close the window; it and this platform window stay until the
    // event is done with.
    Window::Delivery delivery(window_);
    // Window services see the event first, then input delivery; whichever handles it ends its
    // journey, and Qt's own handling never sees it.
    if (handle_window_service_event(window_, event)) return true;
    if (deliver_platform_input(window_, *this, event)) return true;
    // The close is carried out by `Window::close` and kept from `QWindow::event`, so that one path
    // does the whole teardown.
    if (event->type() == QEvent::Close) {
      window_.close();
      return true;
    }
    if (event->type() == QEvent::WindowStateChange) report_platform_window_bounds(window_, *this);
    // The device pixel ratio may have changed while the size did not. `resized` ignores a call
    // that changes neither, so passing the event on here costs no frame.
    if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::ScreenChangeInternal) {
      window_.resized(window_.viewport_size(), static_cast<float>(devicePixelRatio()));
    }
    return QWindow::event(event);
  }

 private:
  ulvo_gui::Window& window_;
};

constexpr std::string_view kLogTarget = "ulvo_gui::window";

// The renderer string of a created context, made current on a surface of its own for the ask;
// empty when it cannot be made current.
std::string opengl_renderer(QOpenGLContext& context) {
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!context.makeCurrent(&surface)) return {};
  const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  std::string renderer = text ? text : "";
  // The context is released before the local surface it is current on is destroyed.
  context.doneCurrent();
  return renderer;
}

// Whether the X server offers direct rendering (DRI3 or DRI2) or NVIDIA's own GLX. Without any,
// Mesa can only draw on the processor, which is learnt without loading its driver (tens of
// megabytes of LLVM that stay mapped once loaded).
bool x11_direct_rendering(xcb_connection_t* connection) {
  bool offered = false;
  for (std::string_view name : {"DRI3", "DRI2", "NV-GLX"}) {
    auto cookie = xcb_query_extension(connection, static_cast<std::uint16_t>(name.size()), name.data());
    // A query without a reply counts as an extension that is not offered. The reply is allocated
    // by xcb with malloc, hence the `free`.
    if (xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr)) {
      offered = offered || reply->present;
      std::free(reply);
    }
  }
  return offered;
}

// A created OpenGL context for a new window, or none where its frames go through the raster
// paint engine. The choice is made, and logged, once per process; the context made for it serves
// the first window.
std::unique_ptr<QOpenGLContext> window_opengl_context() {
  enum class Choice { Unmade, OpenGl, Raster };
  static Choice choice = Choice::Unmade;
  if (choice == Choice::Raster) return nullptr;
  auto context = std::make_unique<QOpenGLContext>();
  // Later windows get a context of their own. If one can't be created, that window alone falls
  // back to raster and the choice for the process stands.
  if (choice == Choice::OpenGl) return context->create() ? std::move(context) : nullptr;

  // Settled as raster before any check, so each early return below leaves that decision behind;
  // only passing all of them turns it into OpenGL.
  choice = Choice::Raster;
  const QString platform = QGuiApplication::platformName();
  // A GL window crashes on the offscreen platform.
  if (platform == "offscreen" || platform == "minimal") {
    ulvo_base::log::info(kLogTarget, "window: raster surface, the {} platform shows no OpenGL", platform.toStdString());
    return nullptr;
  }
  // `x11_connection` answers null on platforms other than xcb, which skips this check for them.
  if (xcb_connection_t* x11 = x11_connection(); x11 && !x11_direct_rendering(x11)) {
    ulvo_base::log::info(kLogTarget,
                         "window: raster surface, the X server offers no direct rendering, so OpenGL would draw on the "
                         "processor");
    return nullptr;
  }
  if (!context->create()) {
    ulvo_base::log::info(kLogTarget, "window: raster surface, no OpenGL context could be created");
    return nullptr;
  }
  const std::string renderer = opengl_renderer(*context);
  if (renderer.empty()) {
    ulvo_base::log::info(kLogTarget, "window: raster surface, the OpenGL context could not be made current");
    return nullptr;
  }
  if (software_rasteriser(renderer)) {
    ulvo_base::log::info(kLogTarget, "window: raster surface, the OpenGL renderer \"{}\" draws on the processor",
                         renderer);
    return nullptr;
  }
  ulvo_base::log::info(kLogTarget, "window: OpenGL surface, renderer \"{}\"", renderer);
  choice = Choice::OpenGl;
  return context;
}

class QtSurface final : public WindowSurface {
 public:
  explicit QtSurface(const WindowOptions& options) : options_(options) {}
  // The backing store goes first, inside `close`, since it was made for the platform window; then
  // the window goes, and last the context that drew on it.
  ~QtSurface() override {
    close();
    qwindow_.reset();
    context_.reset();
  }

  void attach(Window& window) override {
    window_ = &window;
    context_ = window_opengl_context();
    qwindow_ = std::make_unique<PlatformWindow>(window, context_ != nullptr);
    if (context_) context_->setFormat(qwindow_->requestedFormat());
    else backing_ = std::make_unique<QBackingStore>(qwindow_.get());
    qwindow_->setTitle(QString::fromStdString(options_.title));
    attach_window_services(window);
    if (options_.client_decorations) qwindow_->setFlags(qwindow_->flags() | Qt::FramelessWindowHint);
    if (options_.min_size)
      qwindow_->setMinimumSize(QSize(static_cast<int>(options_.min_size->width), static_cast<int>(options_.min_size->height)));
    const WindowBounds& b = options_.bounds;
    QSize size(static_cast<int>(b.size.width), static_cast<int>(b.size.height));
    if (b.origin) {
      qwindow_->setGeometry(QRect(QPoint(static_cast<int>(b.origin->x), static_cast<int>(b.origin->y)), size));
    } else {
      qwindow_->resize(size);
      // The centre of the window is put at the centre of the screen's available area: one of 800
      // by 600 starts 400 to the left of that point and 300 above it.
      if (QScreen* screen = qwindow_->screen()) {
        QRect area = screen->availableGeometry();
        qwindow_->setPosition(area.center() - QPoint(size.width() / 2, size.height() / 2));
      }
    }
    // The viewport and scale are set before the window shows, so the first frame is already laid
    // out at the right size.
    window.resized({static_cast<float>(size.width()), static_cast<float>(size.height())},
                   static_cast<float>(qwindow_->devicePixelRatio()));
    // The place it opens at, with the rectangle a maximised or full-screen window returns to.
    const QRect placed = qwindow_->geometry();
    report_window_bounds(window, WindowBounds{b.state, Point{static_cast<float>(placed.x()), static_cast<float>(placed.y())},
                                              Size{static_cast<float>(placed.width()), static_cast<float>(placed.height())}});
    // A window that is not to be shown has by now its size and reported bounds, but it is never
    // exposed, so `present` leaves it alone.
    if (!options_.show) return;
    // The flag has to be in place before the window is shown, as that is when the window system
    // decides on focus.
    if (!options_.focus) qwindow_->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    switch (b.state) {
      case WindowBounds::State::Windowed: qwindow_->show(); break;
      case WindowBounds::State::Maximized: qwindow_->showMaximized(); break;
      case WindowBounds::State::Fullscreen: qwindow_->showFullScreen(); break;
    }
    if (options_.focus) qwindow_->requestActivate();
  }

  void present(const Scene& scene) override {
    if (!qwindow_ || !qwindow_->isExposed()) return;
    const AssetSource* assets = asset_source(window_->app());
    float scale = static_cast<float>(qwindow_->devicePixelRatio());
    QSize device = qwindow_->size() * qwindow_->devicePixelRatio();
    if (context_) {
      if (!context_->makeCurrent(qwindow_.get())) return;
      // The paint device is measured in device pixels, while the scene is in logical ones and is
      // scaled by `scale` as it is rendered. At a ratio of 2, a window of 400 by 300 gets a device
      // of 800 by 600.
      QOpenGLPaintDevice device_gl(device);
      QPainter painter(&device_gl);
      painter.fillRect(QRect(QPoint(), device), Qt::transparent);
      renderer_.render(scene, painter, scale, assets);
      // The painter must finish its work before the buffers are swapped, or part of the frame
      // could be missing from what is shown.
      painter.end();
      context_->swapBuffers(qwindow_.get());
      return;
    }
    QRect area(QPoint(), qwindow_->size());
    backing_->resize(qwindow_->size());
    backing_->beginPaint(area);
    QPaintDevice* target = backing_->paintDevice();
    {
      QPainter painter(target);
      // In Source mode the transparent fill replaces the pixels of the previous frame; blended
      // over them it would change nothing. Normal blending is restored before the scene is drawn.
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.fillRect(area, Qt::transparent);
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
      // The backing store's device is already scaled to device pixels.
      renderer_.render(scene, painter, 1, assets);
    }
    backing_->endPaint();
    backing_->flush(area);
    (void)scale;
  }

  QImage render_image(const Scene& scene) override {
    return render_to_image(renderer_, scene, window_->viewport_size(), window_->scale_factor(),
                           asset_source(window_->app()));
  }

  // The platform window leaves the screen at once, but the object stays until the surface goes:
  // the close may come from inside one of its own events, which still reads it afterwards.
  void close() override {
    // Both `Window::close` and the destructor come here, so a second call must do nothing.
    if (closed_) return;
    closed_ = true;
    backing_.reset();
    if (qwindow_) qwindow_->destroy();
  }

  bool uses_opengl() const override { return context_ != nullptr; }
  // Null once closed, although the object still exists, so callers that set a title or raise the
  // window skip it.
  QWindow* platform_window() const override { return closed_ ? nullptr : qwindow_.get(); }

 private:
  WindowOptions options_;
  Window* window_ = nullptr;
  bool closed_ = false;
  std::unique_ptr<QOpenGLContext> context_;
  std::unique_ptr<PlatformWindow> qwindow_;
  std::unique_ptr<QBackingStore> backing_;
  Renderer renderer_;
};

WindowRegistry::State& registry(App& app) { return *app.default_global<WindowRegistry>().state; }

// Drops a closed window from the app and tells its observers.
void remove_window(App& app, WindowId id) {
  auto& windows = registry(app).windows;
  auto found = std::find_if(windows.begin(), windows.end(), [&](auto& w) { return w->id() == id; });
  if (found == windows.end()) return;
  // The window is taken out of the list before the observers are told, so a lookup by its id
  // already fails, while the object itself lives until this function returns. An id that is not in
  // the list is ignored, so asking twice does no harm.
  std::unique_ptr<Window> closing = std::move(*found);
  windows.erase(found);
  app.window_closed(id);
}

}  // namespace

xcb_connection_t* x11_connection() {
  if (QGuiApplication::platformName() != "xcb") return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

bool software_rasteriser(std::string_view renderer) {
  // The comparison is made in lower case and on any part of the string, as a driver adds its
  // version and other details to the name.
  std::string lower(renderer);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (std::string_view name : {"llvmpipe", "softpipe", "swrast"})
    if (lower.find(name) != std::string::npos) return true;
  return false;
}

// ---- App-wide services

TextSystem& text_system(App& app) { return *app.default_global<TextSystemHandle>().system; }

void set_asset_source(App& app, std::shared_ptr<const AssetSource> source) {
  app.set_global(AssetSourceHandle{std::move(source)});
}

// The pointer is borrowed from the app's global, and is null when no source was set.
const AssetSource* asset_source(App& app) {
  return app.has_global<AssetSourceHandle>() ? app.global<AssetSourceHandle>().source.get() : nullptr;
}

Window& open_window(App& app, WindowOptions options, std::function<AnyView(Window&, App&)> build) {
  auto& windows = registry(app);
  if (!options.app_id.empty()) {
    // Wayland reads the desktop file name as the app id; X11's window class follows the
    // application name.
    QGuiApplication::setDesktopFileName(QString::fromStdString(options.app_id));
    QCoreApplication::setApplicationName(QString::fromStdString(options.app_id));
  }
  // The surface copies the options here, before the next line moves them into the window.
  auto surface = std::make_unique<QtSurface>(options);
  auto window = std::make_unique<Window>(app, windows.next_id++, std::move(options), std::move(surface));
  Window& opened = *window;
  // The window is registered before it is attached and built, so code run by either can already
  // find it by id. The reference stays good when the list grows, since the list holds pointers.
  windows.windows.push_back(std::move(window));
  opened.surface().attach(opened);
  opened.set_root(build(opened, app));
  return opened;
}

std::vector<Window*> windows(App& app) {
  std::vector<Window*> out;
  for (auto& window : registry(app).windows) out.push_back(window.get());
  return out;
}

Window* find_window(App& app, WindowId id) {
  for (auto& window : registry(app).windows)
    if (window->id() == id) return window.get();
  return nullptr;
}

ulvo_base::Status activate_window(App& app, WindowId id) {
  Window* window = find_window(app, id);
  if (!window) return ulvo_base::Error(ulvo_base::ErrorKind::NotFound, "window not found");
  // Counted even when there is no platform window to raise, so `window_activations` reports the
  // requests made, not the focus gained.
  ++window->activations_;
  if (QWindow* platform = window->surface().platform_window()) {
    platform->raise();
    platform->requestActivate();
  }
  return {};
}

std::uint64_t window_activations(App& app, WindowId id) {
  Window* window = find_window(app, id);
  return window ? window->activations_ : 0;
}

HandlingInput::HandlingInput(App& app) : app_(app) { ++registry(app_).handling_input; }
HandlingInput::~HandlingInput() { --registry(app_).handling_input; }
bool handling_input(App& app) { return registry(app).handling_input > 0; }

// ---- Window

Window::Window(App& app, WindowId id, WindowOptions options, std::unique_ptr<WindowSurface> surface)
    : app_(app),
      id_(id),
      options_(std::move(options)),
      surface_(std::move(surface)),
      layout_(std::make_unique<layout::LayoutTree>()),
      rem_size_(options_.rem_size) {
  // The search relies on `rendered_` being sorted, which `draw` sees to at the end of each frame.
  // An entity this window did not render causes no redraw.
  notified_ = app_.on_entity_notified([this](EntityId entity) {
    if (std::binary_search(rendered_.begin(), rendered_.end(), entity)) refresh();
  });
  refreshed_ = app_.on_refresh_windows([this] { refresh(); });
  masks_.push_back(Bounds{});
}

Window::~Window() {
  *alive_ = false;
  // Cleared in the body, while the other members still exist, in case the destructor of some
  // element's state reaches back into the window.
  states_.clear();
}

void Window::set_root(AnyView root) {
  root_ = std::move(root);
  refresh();
}

void Window::close() {
  if (closed_) return;
  // Set before the blur below, so a handler that closes the window again while losing focus
  // returns at once.
  closed_ = true;
  // Closing leaves the focused element like a click elsewhere would: a field being edited hears
  // that it was left (and saves) while its window is still there to say so.
  blur(*this);
  *alive_ = false;
  surface_->close();
  // The deferred function looks the window up again by id instead of keeping `this`, since the
  // window may be gone by the time it runs.
  WindowId id = id_;
  // The window goes once the current handler or frame has returned, or, when the close came
  // from one of its platform window's events, once that event is done with.
  app_.defer([id](App& app) {
    Window* window = find_window(app, id);
    if (!window) return;
    // A platform event is still being delivered on this window. The removal is left to the end of
    // the outermost `Delivery`.
    if (window->deliveries_ > 0) {
      window->remove_when_delivered_ = true;
      return;
    }
    remove_window(app, id);
  });
}

Window::Delivery::Delivery(Window& window) : window_(window) { ++window_.deliveries_; }

Window::Delivery::~Delivery() {
  // Events can nest, so only the delivery that brings the count to zero goes on, and only if a
  // close was waiting for it.
  if (--window_.deliveries_ > 0 || !window_.remove_when_delivered_) return;
  window_.remove_when_delivered_ = false;
  // Still inside the platform window's event: it goes from the event loop.
  App* app = &window_.app_;
  // The app and id are copied out, so the posted function touches nothing of the window it
  // removes.
  WindowId id = window_.id_;
  app->foreground().post([app, id] { remove_window(*app, id); });
}

void Window::set_title(std::string title) {
  if (title == options_.title) return;
  options_.title = std::move(title);
  if (QWindow* platform = surface_->platform_window()) platform->setTitle(QString::fromStdString(options_.title));
}

void Window::refresh() {
  // The first frame, and frames that input asks for, never wait.
  request_frame(frame_ == 0 || handling_input(app_));
}

std::chrono::milliseconds Window::change_frame_delay() const {
  // A change after a pause (a read that lands while the window is idle) draws at once; one right
  // after a frame waits for the next display frame, so a burst of changes is drawn at its pace.
  if (!drawn_at_) return std::chrono::milliseconds(0);
  // Counted from the start of the last frame. If the smaller interval is 16 ms and that frame
  // began 5 ms ago, the change waits 11 ms.
  const Instant next = *drawn_at_ + std::min(options_.frame_interval, animation_frame_interval);
  const Instant now = app_.now();
  // Rounded up to whole milliseconds, so the frame is not drawn before its time: 10.2 ms left
  // becomes 11.
  return next <= now ? std::chrono::milliseconds(0) : std::chrono::ceil<std::chrono::milliseconds>(next - now);
}

void Window::request_frame(bool at_once) {
  if (closed_) return;
  dirty_ = true;
  schedule(at_once ? std::chrono::milliseconds(0) : change_frame_delay());
}

// The wait is counted from now and not from the last frame, and handling input does not shorten it
// as it does for `refresh`.
void Window::request_animation_frame() {
  if (closed_) return;
  dirty_ = true;
  schedule(std::min<std::chrono::milliseconds>(animation_frame_interval,
                                               std::max(options_.frame_interval, animation_frame_interval)));
}

void Window::on_next_frame(std::function<void(Window&, App&)> fn) {
  next_frame_.push_back(std::move(fn));
  refresh();
}

void Window::schedule(std::chrono::milliseconds delay) {
  Instant deadline = app_.now() + delay;
  // One deadline is kept, the earliest. A request for now replaces one 10 ms away, and when the
  // older timer fires it finds another deadline, or none, and does nothing.
  if (scheduled_ && *scheduled_ <= deadline) return;
  scheduled_ = deadline;
  std::weak_ptr<bool> alive = alive_;
  auto fire = [this, alive, deadline] {
    // The window may have been closed or destroyed while this waited, so the flag is looked at
    // before any member is touched.
    if (alive.expired() || !*alive.lock()) return;
    if (scheduled_ != deadline) return;  // replaced by an earlier one
    scheduled_.reset();
    draw_if_dirty();
  };
  // Even without a delay the frame is posted and not drawn here, so the caller finishes its
  // changes first and several requests end in one frame.
  if (delay.count() <= 0) app_.foreground().post(std::move(fire));
  else app_.scheduler()->add_timer(deadline, std::move(fire));
}

bool Window::draw_if_dirty() {
  if (!dirty_ || drawing_) return false;
  draw();
  return true;
}

void Window::resized(Size viewport, float scale_factor) {
  if (viewport == viewport_ && scale_factor == scale_) return;
  viewport_ = viewport;
  scale_ = scale_factor > 0 ? scale_factor : 1;
  request_frame(true);  // the window system waits for it
}

void Window::set_active(bool active) {
  // Only a real change asks for a frame and calls the hooks.
  if (active == active_) return;
  active_ = active;
  request_frame(true);
  active_hooks_->call(0, *this);
}

void Window::set_rem_size(float size) {
  if (size == rem_size_) return;
  rem_size_ = size;
  refresh();
}

TextSystem& Window::text_system() { return ulvo_gui::text_system(app_); }

void Window::draw() {
  if (closed_ || !root_ || drawing_) return;
  drawing_ = true;
  // Cleared before the work starts, so a change made while this frame is being drawn marks the
  // window dirty again.
  dirty_ = false;
  ++frame_;
  drawn_at_ = app_.now();
  const auto began = std::chrono::steady_clock::now();
  // The flag is reset by a destructor, so that an exception thrown from a view does not leave the
  // window unable to draw.
  struct Done {
    bool& drawing;
    ~Done() { drawing = false; }
  } done{drawing_};
  // The list is taken whole before it runs, so a callback that asks for the next frame again is
  // called in the one after this.
  auto next = std::move(next_frame_);
  next_frame_.clear();
  app_.update([&](App& app) {
    for (auto& fn : next) fn(*this, app);
    frame_start_hooks_->call(0, *this);
    scene_.clear();
    hitboxes_.clear();
    // Until here `bounds_of` still answers from the previous frame, which lets the callbacks and
    // frame-start hooks above ask where things were. From now on it knows just what this frame has
    // recorded.
    bounds_frame_ = frame_;
    rendering_.clear();
    rendering_.push_back(root_.entity_id());
    // The bottom mask is the viewport, so nothing is painted or hit outside the window.
    masks_.assign(1, Bounds{{0, 0}, viewport_});
    // Unkeyed nodes are keyed by their place under the root: counting restarts every frame, so an
    // unchanged tree finds its nodes (and their cached layout) again.
    layout_keys_.assign(1, LayoutKey{root_layout_key, 0});

    // The root view fills the window's width and takes the height it asks for (or all of it
    // with a full height).
    AnyElement root(div().flex().flex_col().w(px(viewport_.width)).h(px(viewport_.height)).child(root_.render(*this, app)));
    root.layout_as_root({viewport_.width, viewport_.height}, *this, app);
    root.prepaint_at({0, 0}, *this, app);
    // Deferred elements are prepainted after the whole tree, so their hitboxes come later in the
    // list, and below they are painted after it and so cover it.
    prepaint_deferred();
    frame_prepainted_hooks_->call(0, *this);
    root.paint(*this, app);
    for (Deferred& deferred : deferred_painting_) {
      // The element is painted with the id path it had where it was deferred. The second swap puts
      // the window's own stack back.
      std::swap(id_stack_, deferred.id_stack);
      text_styles_.push_back(deferred.text_style);
      deferred.element.paint(*this, app);
      text_styles_.pop_back();
      std::swap(id_stack_, deferred.id_stack);
    }
    deferred_painting_.clear();
    frame_end_hooks_->call(0, *this);

    layout_->finish_frame();
    ulvo_gui::text_system(app).finish_frame();
    // State and bounds carry the number of the frame that last used them. Whatever this frame did
    // not touch goes, so an element that is absent for a single frame starts afresh.
    std::erase_if(states_, [&](const auto& entry) { return entry.second.frame != frame_; });
    std::erase_if(element_bounds_, [&](const auto& entry) { return entry.second.frame != frame_; });
    // A view may be rendered more than once in a frame. Sorting removes the repeats and makes the
    // binary search of the notification handler possible.
    std::sort(rendering_.begin(), rendering_.end());
    rendering_.erase(std::unique(rendering_.begin(), rendering_.end()), rendering_.end());
    std::swap(rendered_, rendering_);
  });
  surface_->present(scene_);
  // What a start-up or frame-rate measurement reads from outside: when each frame reached the
  // screen, and how long it took from its start.
  ulvo_base::log::debug(kLogTarget, "window: frame {} shown, drawn in {:.2f} ms", frame_,
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
}

void Window::prepaint_deferred() {
  // An element may defer others during its own prepaint. Those form the next batch, which is
  // painted after this one whatever its priorities.
  while (!deferred_.empty()) {
    std::vector<Deferred> batch = std::move(deferred_);
    deferred_.clear();
    // Higher priorities come later and so end up on top, and equal ones keep the order in which
    // they were deferred. Priorities 1, 0, 1 give the second, the first, then the third.
    std::stable_sort(batch.begin(), batch.end(),
                     [](const Deferred& a, const Deferred& b) { return a.priority < b.priority; });
    for (Deferred& deferred : batch) {
      std::swap(id_stack_, deferred.id_stack);
      text_styles_.push_back(deferred.text_style);
      with_dispatch_parent(*this, deferred.dispatch_parent, [&] {
        with_absolute_element_offset(deferred.offset, [&] { deferred.element.prepaint(*this, app_); });
      });
      text_styles_.pop_back();
      std::swap(id_stack_, deferred.id_stack);
      deferred_painting_.push_back(std::move(deferred));
    }
  }
}

void Window::defer_draw(AnyElement element, Point offset, std::uint64_t priority) {
  // The id path, text style and dispatch parent are saved now because the stacks they come from
  // have been unwound when the element is prepainted.
  deferred_.push_back({std::move(element), offset, priority, id_stack_, text_style(),
                       frame_dispatch_tree(*this).current()});
}

// ---- Layout

void Window::begin_element_layout(std::optional<ElementId> id) {
  LayoutKey& parent = layout_keys_.back();
  // An element with an id is keyed by its id path and keeps its node when it moves among its
  // siblings; one without is keyed by its place under its parent.
  layout::NodeKey key = id ? global_id(*id).digest : layout::child_key(parent.key, parent.next_child);
  // Children with an id count too, so an unkeyed sibling keeps its number whether or not its
  // neighbour has an id. This must precede the push, which may move the vector's storage and leave
  // `parent` dangling.
  ++parent.next_child;
  layout_keys_.push_back({key, 0});
}

layout::NodeId Window::request_layout(const Style& style, std::span<const layout::NodeId> children) {
  return layout_->request_layout(layout_keys_.back().key, style.layout, children);
}

layout::NodeId Window::request_measured_layout(const Style& style, layout::MeasureFn measure,
                                               std::uint64_t content_stamp) {
  return layout_->request_measured_layout(layout_keys_.back().key, style.layout, std::move(measure), content_stamp);
}

layout::NodeId Window::request_measured_layout(const Style& style, std::uint64_t content_stamp,
                                               FunctionRef<layout::MeasureFn()> make) {
  return layout_->request_measured_layout(layout_keys_.back().key, style.layout, content_stamp, make);
}

Bounds Window::layout_bounds(layout::NodeId node) const {
  auto b = layout_->bounds(node);
  // The offset is the one in force now, so the answer is right only within the element's own
  // prepaint or paint offset.
  return Bounds{{b.x, b.y}, {b.width, b.height}}.offset(element_offset());
}

Size Window::content_size(layout::NodeId node) const {
  auto s = layout_->content_size(node);
  return {s.width, s.height};
}

GlobalElementId Window::global_id(ElementId id) const {
  // Mixing in the top of the id stack makes the same id under two parents give two different
  // global ids.
  return {element_id_detail::mix(id_stack_.back(), id.digest())};
}

// ---- Painting

void Window::push_primitive(Primitive primitive) {
  // The callers pass an empty clip because it is set here, from the mask in force at the time of
  // painting. What the mask hides entirely never reaches the scene.
  primitive.clip = content_mask();
  if (primitive.clip.empty()) return;
  scene_.primitives.push_back(std::move(primitive));
}

void Window::paint_quad(Quad quad) {
  if (quad.background) quad.background = faded(*quad.background);
  quad.border_color = faded(quad.border_color);
  // A quad with neither a background nor a visible border is dropped. The test comes after the
  // fading, so a border faded to nothing counts as invisible.
  if (!quad.background && quad.border_color.a <= 0) return;
  push_primitive({std::move(quad), {}});
}

void Window::paint_shadows(Bounds bounds, Corners<float> radii, const std::vector<BoxShadow>& shadows) {
  // Each shadow is taken by value, so the fading does not alter the caller's style.
  for (BoxShadow shadow : shadows) {
    shadow.color = faded(shadow.color);
    if (shadow.color.a <= 0) continue;
    // A shadow reaches beyond the box; the content mask still bounds it.
    push_primitive({Shadow{bounds, radii, shadow}, {}});
  }
}

void Window::paint_glyphs(GlyphsPrimitive glyphs, std::string_view shown) {
  for (TextPaint& run : glyphs.runs) {
    run.color = faded(run.color);
    if (run.background) run.background = faded(*run.background);
  }
  // The text and its place are recorded just for scenes that ask for them, and before the glyphs
  // are moved into the primitive below.
  if (scene_.keeps_texts && glyphs.line && !content_mask().empty()) {
    scene_.texts.push_back({std::string(shown), {glyphs.origin, {glyphs.line->width, glyphs.line_height}}, content_mask()});
  }
  push_primitive({std::move(glyphs), {}});
}

void Window::paint_path(Path path, Hsla color) { push_primitive({PathPrimitive{std::move(path), faded(color)}, {}}); }

void Window::paint_disc(Point center, float radius, Hsla color) {
  // A disc is a square with corners as round as its radius: centre (10, 10) and radius 4 give the
  // square from (6, 6) with sides of 8.
  paint_quad(Quad{{{center.x - radius, center.y - radius}, {radius * 2, radius * 2}},
                  Corners<float>::all(radius),
                  color,
                  {},
                  {}});
}

void Window::paint_svg(SvgPrimitive svg) {
  svg.color = faded(svg.color);
  push_primitive({std::move(svg), {}});
}

void Window::paint_image(ImagePrimitive image) {
  // An image has no one colour to fade, so the current opacity is multiplied into its own.
  image.opacity *= opacity();
  push_primitive({std::move(image), {}});
}

float Window::to_px(Length length, float reference) const {
  // A length that can't be resolved counts as zero.
  return layout::resolve(length, reference, rem_size_).value_or(0);
}

Corners<float> Window::corner_radii(const Style& style, Size size) const {
  // Relative radii are taken from the shorter side, so half of the reference on a box of 100 by 40
  // is 20, and the short ends become round.
  float reference = std::min(size.width, size.height);
  return {to_px(style.corner_radii.top_left, reference), to_px(style.corner_radii.top_right, reference),
          to_px(style.corner_radii.bottom_right, reference), to_px(style.corner_radii.bottom_left, reference)};
}

// ---- Hooks

Hitbox Window::insert_hitbox(Bounds bounds, bool opaque) {
  // The counter is not reset with the list of hitboxes, so an id kept from an earlier frame does
  // not match a box of this one. The bounds are cut to the mask, so the hidden part of an element
  // can't be hit.
  Hitbox hitbox{next_hitbox_++, bounds.intersect(content_mask()), opaque};
  hitboxes_.push_back(hitbox);
  return hitbox;
}

Subscription Window::on_frame_start(std::function<void(Window&)> hook) { return frame_start_hooks_->insert(0, std::move(hook)); }
Subscription Window::on_frame_end(std::function<void(Window&)> hook) { return frame_end_hooks_->insert(0, std::move(hook)); }
Subscription Window::on_frame_prepainted(std::function<void(Window&)> hook) {
  return frame_prepainted_hooks_->insert(0, std::move(hook));
}
Subscription Window::on_active_change(std::function<void(Window&)> hook) { return active_hooks_->insert(0, std::move(hook)); }

std::optional<Bounds> Window::bounds_of(ElementId id) const {
  auto found = element_bounds_.find(id.digest());
  // A record of an earlier frame is refused even if it has not been dropped yet, so an element
  // that was not laid out this time has no bounds.
  if (found == element_bounds_.end() || found->second.frame != bounds_frame_) return std::nullopt;
  return found->second.bounds;
}

// Keyed by the element's own id, without its parents: when two elements use the same id in a
// frame, the one recorded last is the one found.
void Window::record_bounds(ElementId id, Bounds bounds) { element_bounds_[id.digest()] = {bounds, frame_}; }

}  // namespace ulvo_gui
