#pragma once
// Windows: a platform window (a QWindow below the line) showing one root view, rendered frame by
// frame. A frame is drawn only when something asked for it: an entity the last frame rendered
// notified, a handler or an element called `refresh`, an animation asked for the next frame, or
// the window was resized or exposed. An idle window draws nothing.
//
// During a frame the window is the context of every element: it holds the layout tree, the
// element offset, the id stack, the content mask, the opacity and the inherited text style,
// keyed element state, deferred drawing and the scene being painted.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "libs/ulvo-base/error.h"
#include "libs/ulvo-gui/app.h"
#include "libs/ulvo-gui/asset_source.h"
#include "libs/ulvo-gui/element.h"
#include "libs/ulvo-gui/hitbox.h"
#include "libs/ulvo-gui/layout/tree.h"
#include "libs/ulvo-gui/paint.h"
#include "libs/ulvo-gui/style.h"
#include "libs/ulvo-gui/text_system.h"
#include "libs/ulvo-gui/type_key.h"

namespace ulvo_gui {

struct WindowBounds {
  enum class State { Windowed, Maximized, Fullscreen };
  State state = State::Windowed;
  // Windowed: the frame's place and size; centred on the screen when only a size is given.
  std::optional<Point> origin;
  Size size{1100, 720};

  static WindowBounds centered(Size size) { return {State::Windowed, std::nullopt, size}; }
  static WindowBounds at(Bounds bounds) { return {State::Windowed, bounds.origin, bounds.size}; }
  static WindowBounds maximized() { return {State::Maximized, std::nullopt, {1100, 720}}; }
  static WindowBounds fullscreen() { return {State::Fullscreen, std::nullopt, {1100, 720}}; }
};

struct WindowOptions {
  WindowBounds bounds;
  std::string title;
  // The Wayland app id and the X11 window class.
  std::string app_id = "ulvo-tree";
  std::optional<Size> min_size;
  // The window draws its own title bar and edges (no frame from the window system).
  bool client_decorations = false;
  bool focus = true;
  bool show = true;
  // The shortest time between two frames that changes ask for (a notified entity, `refresh`), so
  // that a burst of them is drawn at a steady pace; a change never waits longer than
  // `animation_frame_interval` after the last frame, whatever this says, and one after a pause
  // draws at once. The first frame, frames of a resize or an activation, and frames asked for
  // while input is handled draw at once, and animation frames come every
  // `animation_frame_interval`.
  std::chrono::milliseconds frame_interval{0};
  float rem_size = 16;
};

inline constexpr std::chrono::milliseconds animation_frame_interval{16};

// Where a window's frames go: a Qt window surface in the program, an offscreen one in tests.
class WindowSurface;

class Window {
 public:
  // Use `open_window`.
  Window(App& app, WindowId id, WindowOptions options, std::unique_ptr<WindowSurface> surface);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();

  WindowId id() const { return id_; }
  App& app() const { return app_; }
  const WindowOptions& options() const { return options_; }

  void set_root(AnyView root);
  void close();
  // Closed, and gone once the handler or event that closed it has returned.
  bool closed() const { return closed_; }
  // The title the window system shows for the window (task bars, window lists: WM_NAME and
  // _NET_WM_NAME on X11, the toplevel's title on Wayland); `options().title` follows it.
  void set_title(std::string title);

  // While one lives (the surface delivering one of its platform window's events), a close keeps
  // the window and its platform window until the event is done with; the window goes from the
  // event loop then.
  class Delivery {
   public:
    explicit Delivery(Window& window);
    ~Delivery();
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;

   private:
    Window& window_;
  };

  // ---- Frames
  // Asks for a frame (from handlers, from prepaint and paint, from anywhere on the UI thread).
  void refresh();
  // Asks for a frame after one animation interval; the frame draws even if nothing else changed.
  void request_animation_frame();
  // Runs `fn` at the start of the next frame (and asks for one).
  void on_next_frame(std::function<void(Window&, App&)> fn);
  // Draws a frame now if one was asked for; true when it drew.
  bool draw_if_dirty();
  // Draws a frame now.
  void draw();
  std::uint64_t frame_count() const { return frame_; }
  bool dirty() const { return dirty_; }

  // ---- Geometry
  Size viewport_size() const { return viewport_; }
  float scale_factor() const { return scale_; }
  float rem_size() const { return rem_size_; }
  void set_rem_size(float size);
  // From the surface: the window's size or scale changed.
  void resized(Size viewport, float scale_factor);

  // ---- Activation
  // Whether the window system has made this the active window (the one that gets the keys); a
  // change draws a frame, so what paints differently in an inactive window follows.
  bool active() const { return active_; }
  // From the surface (and from tests standing in for the window system).
  void set_active(bool active);

  // ---- Layout (request_layout phase)
  layout::NodeId request_layout(const Style& style, std::span<const layout::NodeId> children);
  layout::NodeId request_measured_layout(const Style& style, layout::MeasureFn measure, std::uint64_t content_stamp);
  // A measure that depends on nothing but what the stamp covers: `make` runs only when the leaf
  // has none kept under that stamp.
  layout::NodeId request_measured_layout(const Style& style, std::uint64_t content_stamp,
                                         FunctionRef<layout::MeasureFn()> make);
  // The node's bounds relative to the element offset, as prepaint sees them.
  Bounds layout_bounds(layout::NodeId node) const;
  Size content_size(layout::NodeId node) const;
  layout::LayoutTree& layout_tree() { return *layout_; }
  // AnyElement brackets each element's request_layout with these: they key its layout node by its
  // global id, or by its parent's key and its place among its siblings.
  void begin_element_layout(std::optional<ElementId> id);
  void end_element_layout() { layout_keys_.pop_back(); }

  // ---- Element context (every phase)
  Point element_offset() const { return offsets_.back(); }
  template <class F>
  decltype(auto) with_element_offset(Point offset, F&& fn);  // relative to the current offset
  template <class F>
  decltype(auto) with_absolute_element_offset(Point offset, F&& fn);

  template <class F>
  decltype(auto) with_id(ElementId id, F&& fn);
  // The global id of `id` under the current id stack.
  GlobalElementId global_id(ElementId id) const;
  GlobalElementId current_global_id() const { return {id_stack_.back()}; }

  Bounds content_mask() const { return masks_.back(); }
  template <class F>
  decltype(auto) with_content_mask(Bounds mask, F&& fn);

  float opacity() const { return opacities_.back(); }
  template <class F>
  decltype(auto) with_opacity(float factor, F&& fn);

  const TextStyle& text_style() const { return text_styles_.back(); }
  template <class F>
  decltype(auto) with_text_style(const TextStyleRefinement& refinement, F&& fn);

  // ---- Keyed state
  // An entity keyed by `id` under the id stack; made by `init` (a value or `T(Context<T>&)`) when
  // it is new. It lives while some frame asks for it: a frame that does not drops it at its end.
  // Notifying it redraws this window.
  template <class T, class Init>
  Entity<T> use_keyed_state(ElementId id, Init&& init);
  // Plain state of an element, keyed by its global id, dropped like keyed state.
  template <class T, class Init>
  T& element_state(GlobalElementId id, Init&& init);

  // ---- Deferred drawing
  // Prepares and paints `element` (laid out already in this frame) after the whole tree, at the
  // absolute element offset `offset`, ordered by priority, then by the order of the calls.
  void defer_draw(AnyElement element, Point offset, std::uint64_t priority);

  // ---- Painting (paint phase)
  void paint_quad(Quad quad);
  void paint_shadows(Bounds bounds, Corners<float> radii, const std::vector<BoxShadow>& shadows);
  // `shown` is the text the line shows, kept with it while the window keeps drawn texts.
  void paint_glyphs(GlyphsPrimitive glyphs, std::string_view shown = {});
  void paint_path(Path path, Hsla color);
  void paint_disc(Point center, float radius, Hsla color);
  void paint_svg(SvgPrimitive svg);
  void paint_image(ImagePrimitive image);
  const Scene& scene() const { return scene_; }
  // Keeps the texts of the lines every frame from now on draws, in its scene's `texts`.
  void keep_drawn_texts(bool keep) { scene_.keeps_texts = keep; }
  // Resolves lengths of a style in pixels at this window's rem size.
  float to_px(Length length, float reference = 0) const;
  Corners<float> corner_radii(const Style& style, Size size) const;

  // ---- Hooks for pointer, focus and dispatch (registered during prepaint)
  Hitbox insert_hitbox(Bounds bounds, bool opaque = true);
  const std::vector<Hitbox>& hitboxes() const { return hitboxes_; }
  // Per-window state of framework parts built above this one (the dispatch tree, focus): made on
  // first use, kept for the window's life.
  template <class T>
  T& extension();
  // Run at the start of each frame before rendering, and at its end after painting.
  Subscription on_frame_start(std::function<void(Window&)> hook);
  Subscription on_frame_end(std::function<void(Window&)> hook);
  // Run once every element of the frame is prepared (deferred ones too), before painting.
  Subscription on_frame_prepainted(std::function<void(Window&)> hook);
  // Run each time the window becomes active or stops being active, after `active()` changed.
  Subscription on_active_change(std::function<void(Window&)> hook);

  // ---- Inspection (tests)
  // The bounds of the last element prepared with this id (its own id, not its global id).
  std::optional<Bounds> bounds_of(ElementId id) const;
  // An element prepared with an id reports its bounds here (AnyElement does it).
  void record_bounds(ElementId id, Bounds bounds);

  WindowSurface& surface() { return *surface_; }
  TextSystem& text_system();

 private:
  struct StateSlot {
    std::shared_ptr<void> value;
    std::uint64_t frame = 0;
  };
  struct StateKey {
    std::uint64_t id;
    TypeKey type;
    bool operator==(const StateKey&) const = default;
  };
  struct StateKeyHash {
    std::size_t operator()(const StateKey& key) const { return key.id ^ key.type.hash; }
  };
  struct Deferred {
    AnyElement element;
    Point offset;
    std::uint64_t priority;
    std::vector<std::uint64_t> id_stack;
    TextStyle text_style;
    // The dispatch node where it was declared: keys and actions follow the logical tree.
    std::uint32_t dispatch_parent = 0;
  };

  void schedule(std::chrono::milliseconds delay);
  void request_frame(bool at_once);
  // How long a change asked for now waits for its frame (see `WindowOptions::frame_interval`).
  std::chrono::milliseconds change_frame_delay() const;
  void prepaint_deferred();
  void push_primitive(Primitive primitive);
  Hsla faded(Hsla color) const { return fade(color, opacity()); }

  App& app_;
  WindowId id_;
  WindowOptions options_;
  std::unique_ptr<WindowSurface> surface_;
  AnyView root_;
  std::unique_ptr<layout::LayoutTree> layout_;

  Size viewport_;
  float scale_ = 1;
  float rem_size_ = 16;
  bool active_ = false;

  std::uint64_t frame_ = 0;
  std::uint64_t activations_ = 0;
  friend ulvo_base::Status activate_window(App& app, WindowId id);
  friend std::uint64_t window_activations(App& app, WindowId id);
  bool dirty_ = false;
  bool drawing_ = false;
  bool closed_ = false;
  int deliveries_ = 0;
  bool remove_when_delivered_ = false;
  std::optional<Instant> scheduled_;
  std::optional<Instant> drawn_at_;  // when the last frame began
  std::vector<std::function<void(Window&, App&)>> next_frame_;
  std::vector<EntityId> rendered_;  // sorted, of the last frame
  std::vector<EntityId> rendering_;
  Subscription notified_, refreshed_;

  struct LayoutKey {
    layout::NodeKey key;
    std::uint64_t next_child;
  };
  static constexpr layout::NodeKey root_layout_key = 1;
  std::vector<LayoutKey> layout_keys_{{root_layout_key, 0}};
  std::vector<Point> offsets_{Point{}};
  std::vector<std::uint64_t> id_stack_{0};
  std::vector<Bounds> masks_;
  std::vector<float> opacities_{1.0f};
  std::vector<TextStyle> text_styles_{TextStyle{}};
  std::vector<Deferred> deferred_;
  std::vector<Deferred> deferred_painting_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  std::unordered_map<StateKey, StateSlot, StateKeyHash> states_;
  std::vector<std::shared_ptr<void>> extensions_;  // by `type_slot`
  // Entries stay from frame to frame (an unchanged tree reuses them instead of making them
  // anew); only those of `bounds_frame_`, the frame being drawn or the last one, count.
  struct RecordedBounds {
    Bounds bounds;
    std::uint64_t frame = 0;
  };
  std::unordered_map<std::uint64_t, RecordedBounds> element_bounds_;
  std::uint64_t bounds_frame_ = 0;
  std::vector<Hitbox> hitboxes_;
  HitboxId next_hitbox_ = 1;
  using FrameHooks = subscription_detail::SubscriberSet<int, std::function<void(Window&)>>;
  std::shared_ptr<FrameHooks> frame_start_hooks_ = std::make_shared<FrameHooks>();
  std::shared_ptr<FrameHooks> frame_end_hooks_ = std::make_shared<FrameHooks>();
  std::shared_ptr<FrameHooks> frame_prepainted_hooks_ = std::make_shared<FrameHooks>();
  std::shared_ptr<FrameHooks> active_hooks_ = std::make_shared<FrameHooks>();

  Scene scene_;

 public:
  // Marks an entity as rendered by this frame (views and keyed state do it).
  void rendered(EntityId entity) { rendering_.push_back(entity); }
};

// Opens a window showing the view that `build` makes. The app keeps the window until it closes.
Window& open_window(App& app, WindowOptions options, std::function<AnyView(Window&, App&)> build);
// The open windows (in the order they were opened) and one by id.
std::vector<Window*> windows(App& app);
Window* find_window(App& app, WindowId id);
// Brings the window to the front and asks the window system to make it active; the error
// "window not found" once it has closed.
ulvo_base::Status activate_window(App& app, WindowId id);
// How many times `activate_window` reached an open window (tests).
std::uint64_t window_activations(App& app, WindowId id);

// While one lives, a frame that any window asks for draws as soon as the handler returns instead
// of waiting out the window's frame interval, so typing and clicks never lag behind it.
class HandlingInput {
 public:
  explicit HandlingInput(App& app);
  ~HandlingInput();
  HandlingInput(const HandlingInput&) = delete;
  HandlingInput& operator=(const HandlingInput&) = delete;

 private:
  App& app_;
};
bool handling_input(App& app);

// The app's text system and asset source (app-wide, made on first use).
TextSystem& text_system(App& app);
void set_asset_source(App& app, std::shared_ptr<const AssetSource> source);
const AssetSource* asset_source(App& app);

// ---- Templates

template <class F>
decltype(auto) Window::with_element_offset(Point offset, F&& fn) {
  return with_absolute_element_offset(element_offset() + offset, std::forward<F>(fn));
}

template <class F>
decltype(auto) Window::with_absolute_element_offset(Point offset, F&& fn) {
  offsets_.push_back(offset);
  struct Pop {
    std::vector<Point>& v;
    ~Pop() { v.pop_back(); }
  } pop{offsets_};
  return std::forward<F>(fn)();
}

template <class F>
decltype(auto) Window::with_id(ElementId id, F&& fn) {
  id_stack_.push_back(global_id(id).digest);
  struct Pop {
    std::vector<std::uint64_t>& v;
    ~Pop() { v.pop_back(); }
  } pop{id_stack_};
  return std::forward<F>(fn)();
}

template <class F>
decltype(auto) Window::with_content_mask(Bounds mask, F&& fn) {
  masks_.push_back(masks_.back().intersect(mask));
  struct Pop {
    std::vector<Bounds>& v;
    ~Pop() { v.pop_back(); }
  } pop{masks_};
  return std::forward<F>(fn)();
}

template <class F>
decltype(auto) Window::with_opacity(float factor, F&& fn) {
  opacities_.push_back(opacities_.back() * std::clamp(factor, 0.0f, 1.0f));
  struct Pop {
    std::vector<float>& v;
    ~Pop() { v.pop_back(); }
  } pop{opacities_};
  return std::forward<F>(fn)();
}

template <class F>
decltype(auto) Window::with_text_style(const TextStyleRefinement& refinement, F&& fn) {
  if (refinement.empty()) return std::forward<F>(fn)();
  TextStyle style = text_styles_.back();
  refinement.apply_to(style);
  text_styles_.push_back(std::move(style));
  struct Pop {
    std::vector<TextStyle>& v;
    ~Pop() { v.pop_back(); }
  } pop{text_styles_};
  return std::forward<F>(fn)();
}

template <class T, class Init>
Entity<T> Window::use_keyed_state(ElementId id, Init&& init) {
  StateKey key{global_id(id).digest, TypeKey::of<Entity<T>>()};
  auto& slot = states_[key];
  if (!slot.value) slot.value = std::make_shared<Entity<T>>(app_.new_entity<T>(std::forward<Init>(init)));
  slot.frame = frame_;
  auto& entity = *static_cast<Entity<T>*>(slot.value.get());
  rendered(entity.id());
  return entity;
}

template <class T, class Init>
T& Window::element_state(GlobalElementId id, Init&& init) {
  StateKey key{id.digest, TypeKey::of<T>()};
  auto& slot = states_[key];
  if (!slot.value) {
    if constexpr (std::is_invocable_v<Init>) slot.value = std::make_shared<T>(std::forward<Init>(init)());
    else slot.value = std::make_shared<T>(std::forward<Init>(init));
  }
  slot.frame = frame_;
  return *static_cast<T*>(slot.value.get());
}

template <class T>
T& Window::extension() {
  std::size_t index = type_slot<T>();
  if (index < extensions_.size() && extensions_[index]) return *static_cast<T*>(extensions_[index].get());
  // Made before the table is touched: making it may ask for other extensions and grow the table.
  auto made = std::make_shared<T>();
  if (index >= extensions_.size()) extensions_.resize(index + 1);
  extensions_[index] = made;
  return *made;
}

}  // namespace ulvo_gui
