/*
 * Paints a scene with a QPainter, one primitive after another, scaling window coordinates to
 * device pixels. Blurred shadows and SVGs are costly, so each is rasterised once into an image
 * kept in a map under a key made of its size, colour and the like. Each use stamps the entry with
 * the frame number, and a sweep after drawing drops entries long unused. Quads, glyphs, paths and
 * images are drawn directly, with quads taking the simplest route that their corners and borders
 * allow. The draw methods must leave the painter's clip and transform as they found them, because
 * render sets the clip only when it changes.
 */
#include "libs/ulvo-gui/renderer.h"

#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "libs/ulvo-gui/image_data.h"
#include "libs/ulvo-gui/text_glyphs.h"

namespace ulvo_gui {

namespace {

QColor qcolor(Hsla color) {
  Rgba rgba = color.to_rgba();
  // Qt refuses an alpha outside 0 to 1, so a value just past either end is clamped.
  return QColor::fromRgbF(rgba.r, rgba.g, rgba.b, std::clamp(rgba.a, 0.0f, 1.0f));
}

QRectF qrect(const Bounds& b) { return QRectF(b.origin.x, b.origin.y, b.size.width, b.size.height); }

Corners<float> clamped(Corners<float> radii, QRectF rect) {
  // A radius is held to half the shorter side, so that the arcs of neighbouring corners can't
  // overlap: on a 100 by 20 box a radius of 50 becomes 10. The limit itself is kept at 0 or above
  // because std::clamp needs its bounds in order.
  float limit = static_cast<float>(std::min(rect.width(), rect.height()) / 2);
  auto clamp = [&](float r) { return std::clamp(r, 0.0f, std::max(0.0f, limit)); };
  return {clamp(radii.top_left), clamp(radii.top_right), clamp(radii.bottom_right), clamp(radii.bottom_left)};
}

// Whether every edge of `rect` falls on a device pixel edge at `scale`.
bool on_pixel_grid(QRectF rect, float scale) {
  // An edge at 10.5 is on the grid at scale 2 (21) but not at scale 1. The tolerance absorbs
  // rounding errors of the float coordinates.
  auto whole = [scale](qreal v) {
    qreal device = v * scale;
    return std::abs(device - std::round(device)) < 1e-4;
  };
  return whole(rect.left()) && whole(rect.top()) && whole(rect.right()) && whole(rect.bottom());
}

QPainterPath rounded_path(QRectF rect, Corners<float> radii) {
  QPainterPath path;
  radii = clamped(radii, rect);
  if (radii == Corners<float>{}) {
    path.addRect(rect);
    return path;
  }
  qreal l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
  path.moveTo(l + radii.top_left, t);
  path.lineTo(r - radii.top_right, t);
  // Qt counts angles anticlockwise from three o'clock, so starting at 90 and sweeping -90 runs
  // clockwise from the top to the right side. The arc is given by the box of its full circle,
  // hence twice the radius.
  if (radii.top_right > 0) path.arcTo(r - 2 * radii.top_right, t, 2 * radii.top_right, 2 * radii.top_right, 90, -90);
  path.lineTo(r, b - radii.bottom_right);
  if (radii.bottom_right > 0)
    path.arcTo(r - 2 * radii.bottom_right, b - 2 * radii.bottom_right, 2 * radii.bottom_right, 2 * radii.bottom_right, 0, -90);
  path.lineTo(l + radii.bottom_left, b);
  if (radii.bottom_left > 0) path.arcTo(l, b - 2 * radii.bottom_left, 2 * radii.bottom_left, 2 * radii.bottom_left, 270, -90);
  path.lineTo(l, t + radii.top_left);
  if (radii.top_left > 0) path.arcTo(l, t, 2 * radii.top_left, 2 * radii.top_left, 180, -90);
  path.closeSubpath();
  return path;
}

// Three box blurs in a row come close to a Gaussian; only the alpha channel matters here.
void blur_alpha(QImage& image, int radius) {
  if (radius <= 0) return;
  int w = image.width(), h = image.height();
  // A pass reads neighbours on both sides of a pixel, so it can't write into the buffer it reads
  // from; the two buffers take turns.
  std::vector<int> alpha(static_cast<std::size_t>(w) * h), scratch(alpha.size());
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) alpha[static_cast<std::size_t>(y) * w + x] = qAlpha(line[x]);
  }
  auto pass = [&](std::vector<int>& from, std::vector<int>& to, bool horizontal) {
    int lines = horizontal ? h : w, length = horizontal ? w : h;
    for (int l = 0; l < lines; ++l) {
      // In the vertical pass `l` is a column, and `i` steps down it a whole row of `w` at a time.
      auto at = [&](int i) -> int& {
        return horizontal ? from[static_cast<std::size_t>(l) * w + i] : from[static_cast<std::size_t>(i) * w + l];
      };
      auto out = [&](int i) -> int& {
        return horizontal ? to[static_cast<std::size_t>(l) * w + i] : to[static_cast<std::size_t>(i) * w + l];
      };
      int sum = 0, span = 2 * radius + 1;
      // The sum starts as the window centred on the first pixel. Pixels beyond the edge count as
      // transparent.
      for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? at(i) : 0;
      for (int i = 0; i < length; ++i) {
        // The window slides by adding one pixel and dropping one, so the cost per pixel doesn't
        // grow with the radius. With radius 1 the row 0, 0, 255, 0, 0 becomes 0, 85, 85, 85, 0.
        out(i) = sum / span;
        int add = i + radius + 1, drop = i - radius;
        sum += (add < length ? at(add) : 0) - (drop >= 0 ? at(drop) : 0);
      }
    }
  };
  // A horizontal and a vertical pass together make one square box blur. Each round ends in
  // `alpha`, which is the buffer written back below.
  for (int k = 0; k < 3; ++k) {
    pass(alpha, scratch, true);
    pass(scratch, alpha, false);
  }
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      int a = alpha[static_cast<std::size_t>(y) * w + x];
      // Black has the same value with premultiplied alpha as without, so no conversion is needed
      // here.
      line[x] = qRgba(0, 0, 0, a);
    }
  }
}

}  // namespace

void Renderer::render(const Scene& scene, QPainter& painter, float scale, const AssetSource* assets) {
  ++frame_;
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // Everything below works in window coordinates. The scale is multiplied into the painter's
  // transform and stays there after the call.
  painter.scale(scale, scale);
  std::optional<Bounds> clip;
  for (const Primitive& primitive : scene.primitives) {
    if (primitive.clip.empty()) continue;
    // setClipRect replaces the clip before it, so consecutive primitives with an equal clip can
    // share one call.
    if (!clip || !(*clip == primitive.clip)) {
      painter.setClipRect(qrect(primitive.clip));
      clip = primitive.clip;
    }
    std::visit(
        [&](const auto& shape) {
          using T = std::decay_t<decltype(shape)>;
          // The branches must be `if constexpr`, because the draw overloads take different
          // arguments and a call that fits one shape wouldn't compile for another.
          if constexpr (std::is_same_v<T, Shadow> || std::is_same_v<T, Quad>) draw(shape, painter, scale);
          else if constexpr (std::is_same_v<T, SvgPrimitive>) draw(shape, painter, scale, assets);
          else draw(shape, painter);
        },
        primitive.shape);
  }
  painter.setClipping(false);
  // Runs after drawing, when the entries used in this frame already carry its number.
  sweep();
}

void Renderer::sweep() {
  // Every few frames, so that a cache entry survives a frame or two of not being shown.
  if (frame_ % 8 != 0) return;
  auto drop_old = [&](auto& cache) {
    // At frame 24 an entry last used in frame 15 goes (23 < 24), while one from frame 16 stays.
    std::erase_if(cache, [&](const auto& entry) { return entry.second.frame + 8 < frame_; });
  };
  drop_old(shadows_);
  drop_old(svgs_);
}

void Renderer::draw(const Quad& quad, QPainter& painter, float scale) {
  QRectF outer = qrect(quad.bounds);
  const auto& w = quad.border_widths;
  // A border with a fully transparent colour counts as none, so the background then fills the
  // whole box.
  bool bordered = (w.top > 0 || w.right > 0 || w.bottom > 0 || w.left > 0) && quad.border_color.a > 0;
  bool square = quad.radii == Corners<float>{};
  if (square && !bordered) {
    if (quad.background) painter.fillRect(outer, qcolor(*quad.background));
    return;
  }
  if (square) {
    draw_square_bordered(quad, outer, scale, painter);
    return;
  }
  QPainterPath outer_path = rounded_path(outer, quad.radii);
  if (!bordered) {
    painter.fillPath(outer_path, qcolor(*quad.background));
    return;
  }
  QRectF inner = outer.adjusted(w.left, w.top, -w.right, -w.bottom);
  // Clamped to the outer box as rounded_path does for the outer path, so that the inner radii
  // derive from the corners really drawn.
  Corners<float> r = clamped(quad.radii, outer);
  // Each inner corner loses the wider of its two borders: a radius of 8 between a left border of 1
  // and a top border of 3 leaves 5. A border wider than the radius gives a square inner corner.
  Corners<float> inner_radii{std::max(0.0f, r.top_left - std::max(w.left, w.top)),
                             std::max(0.0f, r.top_right - std::max(w.right, w.top)),
                             std::max(0.0f, r.bottom_right - std::max(w.right, w.bottom)),
                             std::max(0.0f, r.bottom_left - std::max(w.left, w.bottom))};
  // Borders that fill the box leave no inside. The inner path is then empty, and subtracting it
  // makes the ring the whole outer shape.
  QPainterPath inner_path = inner.isValid() ? rounded_path(inner, inner_radii) : QPainterPath();
  // The background stops at the inner edge of the border, so a translucent border isn't tinted by
  // it.
  if (quad.background) painter.fillPath(inner.isValid() ? inner_path : outer_path, qcolor(*quad.background));
  QPainterPath ring = outer_path.subtracted(inner_path);
  painter.fillPath(ring, qcolor(quad.border_color));
}

// A square box needs no path operations. On the pixel grid its border is four rectangles that
// cover whole pixels, so they meet without seams; elsewhere it is the outer rectangle with the
// inner one cut out by the even-odd rule, which is what subtracting the paths would give.
void Renderer::draw_square_bordered(const Quad& quad, QRectF outer, float scale, QPainter& painter) {
  const auto& w = quad.border_widths;
  QRectF inner = outer.adjusted(w.left, w.top, -w.right, -w.bottom);
  // Holds as soon as the inside has no area: a box 4 wide with side borders of 2 has an inner
  // width of 0.
  if (!inner.isValid()) {
    if (quad.background) painter.fillRect(outer, qcolor(*quad.background));
    painter.fillRect(outer, qcolor(quad.border_color));
    return;
  }
  if (quad.background) painter.fillRect(inner, qcolor(*quad.background));
  QColor border = qcolor(quad.border_color);
  if (on_pixel_grid(outer, scale) && on_pixel_grid(inner, scale)) {
    // The top and bottom strips take the full width and the side strips only the inner height. No
    // corner is painted twice, which would show with a translucent colour.
    painter.fillRect(QRectF(outer.left(), outer.top(), outer.width(), inner.top() - outer.top()), border);
    painter.fillRect(QRectF(outer.left(), inner.bottom(), outer.width(), outer.bottom() - inner.bottom()), border);
    painter.fillRect(QRectF(outer.left(), inner.top(), inner.left() - outer.left(), inner.height()), border);
    painter.fillRect(QRectF(inner.right(), inner.top(), outer.right() - inner.right(), inner.height()), border);
    return;
  }
  QPainterPath ring;
  ring.setFillRule(Qt::OddEvenFill);
  ring.addRect(outer);
  ring.addRect(inner);
  painter.fillPath(ring, border);
}

// The cached image holds the blurred, coloured shape without its offset, which is applied only
// when the image is placed. Shadows that differ only in position or offset therefore share one
// image.
void Renderer::draw(const Shadow& shadow, QPainter& painter, float scale) {
  const BoxShadow& s = shadow.shadow;
  QRectF box = qrect(shadow.bounds).adjusted(-s.spread, -s.spread, s.spread, s.spread);
  // A negative spread can shrink the box to nothing.
  if (box.width() <= 0 || box.height() <= 0) return;
  // Room for the blur on each side. Three passes of radius blur / 2 reach 1.5 times the blur: a
  // blur of 10 spreads 15, and one more unit is spare.
  float margin = s.blur * 1.5f + 1;
  Corners<float> radii = clamped(shadow.radii, box);
  // A box far larger than the clip (a toast of a very long text) casts only the part that can
  // reach the clip, else the shadow's image is the size of the whole box. A cut side has no
  // corners: they lie out of sight.
  if (painter.hasClipping()) {
    // The blur also fades a cut edge inwards by up to a margin, so the cut is made two margins
    // beyond the clip and not at the clip itself.
    QRectF reach = painter.clipBoundingRect().adjusted(-2 * margin, -2 * margin, 2 * margin, 2 * margin);
    if (!reach.contains(box)) {
      QRectF part = box.intersected(reach);
      if (part.isEmpty()) return;
      bool top = part.top() > box.top(), bottom = part.bottom() < box.bottom();
      bool left = part.left() > box.left(), right = part.right() < box.right();
      if (top || left) radii.top_left = 0;
      if (top || right) radii.top_right = 0;
      if (bottom || right) radii.bottom_right = 0;
      if (bottom || left) radii.bottom_left = 0;
      box = part;
    }
  }
  Rgba rgba = s.color.to_rgba();
  // Lengths are rounded to a tenth, so widths of 100.01 and 100.04 share an image. The scale
  // belongs in the key because the image is made in device pixels.
  std::string key = fmt::format("{:.1f}x{:.1f}|{:.1f},{:.1f},{:.1f},{:.1f}|{:.1f}|{:.3f},{:.3f},{:.3f},{:.3f}|{}",
                                box.width(), box.height(), radii.top_left, radii.top_right, radii.bottom_right,
                                radii.bottom_left, s.blur, rgba.r, rgba.g, rgba.b, rgba.a, scale);
  // A missing key gets a new entry here, and its null image is what marks it as not yet
  // rasterised.
  auto& cached = shadows_[key];
  if (cached.image.isNull()) {
    ++shadow_rasters_;
    // A box 100 wide with a blur of 10 has a margin of 16, so at scale 2 the image is (100 + 32) *
    // 2 = 264 pixels wide.
    QSize size(static_cast<int>(std::ceil((box.width() + 2 * margin) * scale)),
               static_cast<int>(std::ceil((box.height() + 2 * margin) * scale)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      // The block ends this painter before blur_alpha works on the pixels directly.
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing, true);
      p.scale(scale, scale);
      p.fillPath(rounded_path(QRectF(margin, margin, box.width(), box.height()), radii), Qt::black);
    }
    blur_alpha(image, static_cast<int>(std::lround(s.blur * scale / 2)));
    {
      QPainter p(&image);
      // SourceIn paints the colour with the alpha already in the image, so the blurred black shape
      // turns into a blurred shape of the shadow's colour.
      p.setCompositionMode(QPainter::CompositionMode_SourceIn);
      p.fillRect(image.rect(), qcolor(s.color));
    }
    // Makes drawImage place the image at its size in window units: 264 pixels at scale 2 cover 132
    // units.
    image.setDevicePixelRatio(scale);
    cached.image = std::move(image);
  }
  cached.frame = frame_;
  painter.save();
  // A shadow shows only outside its box: the box paints its own background over it.
  QPainterPath outside;
  outside.addRect(box.adjusted(-margin + s.offset.x - 1, -margin + s.offset.y - 1, margin + s.offset.x + 1,
                               margin + s.offset.y + 1));
  // Cuts out the real bounds and radii, since `box` has been changed by the spread and perhaps
  // trimmed to the clip.
  outside = outside.subtracted(rounded_path(qrect(shadow.bounds), shadow.radii));
  // Intersecting keeps the primitive's own clip in force; save and restore bring it back alone
  // afterwards.
  painter.setClipPath(outside, Qt::IntersectClip);
  painter.drawImage(QPointF(box.left() - margin + s.offset.x, box.top() - margin + s.offset.y), cached.image);
  painter.restore();
}

void Renderer::draw(const GlyphsPrimitive& glyphs, QPainter& painter) {
  const ShapedLine& line = *glyphs.line;
  // Centres the text in the line's height: a height of 20 with ascent 11 and descent 3 leaves 6,
  // so the text starts 3 below the top.
  float baseline_shift = (glyphs.line_height - (line.ascent + line.descent)) / 2;
  QPointF origin(glyphs.origin.x, glyphs.origin.y + baseline_shift);
  // The left and right x of a run within this line. The line may hold only part of the text, so
  // the run's bytes are first cut to the line's own range. A run that reaches the line's end
  // extends to its full width.
  auto run_range = [&](std::size_t run) {
    std::uint32_t from = std::max(line.start, glyphs.run_starts[run]);
    std::uint32_t to = run + 1 < glyphs.run_starts.size() ? std::min(line.end, glyphs.run_starts[run + 1]) : line.end;
    return std::pair(line.x_for_index(from), to >= line.end ? line.width : line.x_for_index(to));
  };
  // All backgrounds go down before any glyph, so that a run's background can't cover a glyph
  // reaching over from its neighbour.
  for (std::size_t run = 0; run < glyphs.runs.size(); ++run) {
    if (!glyphs.runs[run].background) continue;
    auto [x0, x1] = run_range(run);
    if (x1 > x0)
      painter.fillRect(QRectF(glyphs.origin.x + x0, glyphs.origin.y, x1 - x0, glyphs.line_height),
                       qcolor(*glyphs.runs[run].background));
  }
  if (line.glyphs) {
    // Only a line of several runs can have runs outside the clip worth skipping.
    QRectF clip = line.glyphs->runs.size() > 1 && painter.hasClipping() ? painter.clipBoundingRect() : QRectF();
    for (const auto& run : line.glyphs->runs) {
      if (run.text_run >= glyphs.runs.size()) continue;
      // A null clip means that no runs are skipped.
      if (!clip.isNull() && (origin.x() + run.right < clip.left() || origin.x() + run.left > clip.right())) continue;
      painter.setPen(qcolor(glyphs.runs[run.text_run].color));
      painter.drawGlyphRun(origin, run.glyphs);
    }
  }
  // Underlines and strikethroughs come last and so lie above the glyphs.
  for (std::size_t run = 0; run < glyphs.runs.size(); ++run) {
    const TextPaint& paint = glyphs.runs[run];
    if (!paint.underline && !paint.strikethrough) continue;
    auto [x0, x1] = run_range(run);
    if (x1 <= x0) continue;
    float left = glyphs.origin.x + x0, right = glyphs.origin.x + x1;
    if (paint.underline) {
      const Underline& u = *paint.underline;
      QPen pen(qcolor(u.color.value_or(paint.color)), u.thickness);
      painter.setPen(pen);
      // Half the descent below the baseline, but at least 1: a descent of 6 gives 3, a descent of
      // 1 gives 1.
      float y = static_cast<float>(origin.y()) + line.ascent + std::max(1.0f, line.descent / 2);
      if (u.wavy) {
        QPainterPath wave;
        float amplitude = std::max(1.0f, u.thickness);
        float step = amplitude * 2;
        wave.moveTo(left, y);
        // Each step draws one bow, alternately above and below the line. With a thickness of 1 the
        // step is 2, so the first bow spans 0 to 2 upwards and the next 2 to 4 downwards. The last
        // bow is cut short at the right end.
        for (float x = left; x < right; x += step) {
          float mid = std::min(right, x + step / 2), end = std::min(right, x + step);
          wave.quadTo(mid, y + ((static_cast<int>((x - left) / step) % 2) ? amplitude : -amplitude), end, y);
        }
        painter.strokePath(wave, pen);
      } else {
        painter.drawLine(QPointF(left, y), QPointF(right, y));
      }
    }
    if (paint.strikethrough) {
      const Strikethrough& s = *paint.strikethrough;
      painter.setPen(QPen(qcolor(s.color.value_or(paint.color)), s.thickness));
      float y = static_cast<float>(origin.y()) + line.ascent * 0.65f;
      painter.drawLine(QPointF(left, y), QPointF(right, y));
    }
  }
}

void Renderer::draw(const PathPrimitive& primitive, QPainter& painter) {
  QPainterPath path;
  for (const auto& contour : primitive.path.contours) {
    if (contour.empty()) continue;
    // Moving starts a new subpath, so that contours aren't joined to each other.
    path.moveTo(contour.front().x, contour.front().y);
    for (std::size_t i = 1; i < contour.size(); ++i) path.lineTo(contour[i].x, contour[i].y);
  }
  if (primitive.path.stroke_width) {
    QPen pen(qcolor(primitive.color), *primitive.path.stroke_width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(path, pen);
  } else {
    // Qt closes open subpaths when it fills, so a contour needs no last point back at its start.
    painter.fillPath(path, qcolor(primitive.color));
  }
}

void Renderer::draw(const SvgPrimitive& svg, QPainter& painter, float scale, const AssetSource* assets) {
  if (!assets || svg.bounds.empty()) return;
  // The size in device pixels, so that the icon is drawn sharp: 16 units at an icon scale of 1.5
  // and a window scale of 2 make 48 pixels. At least one pixel is kept, as Qt can't paint on an
  // empty image.
  QSize size(std::max(1, static_cast<int>(std::lround(svg.bounds.size.width * svg.scale * scale))),
             std::max(1, static_cast<int>(std::lround(svg.bounds.size.height * svg.scale * scale))));
  Rgba rgba = svg.color.to_rgba();
  // The rotation is left out because it is applied only when drawing, so a turning icon keeps
  // using one image.
  std::string key = fmt::format("{}|{}x{}|{:.3f},{:.3f},{:.3f},{:.3f}", svg.path, size.width(), size.height(), rgba.r,
                                rgba.g, rgba.b, rgba.a);
  auto& cached = svgs_[key];
  if (cached.image.isNull()) {
    auto bytes = assets->load(svg.path);
    if (!bytes || !*bytes) {
      // Removes the empty entry made above, so a later frame tries to load again. `cached` refers
      // into that entry and must not be used after this.
      svgs_.erase(key);
      return;
    }
    QSvgRenderer renderer(QByteArray(reinterpret_cast<const char*>((*bytes)->data()),
                                     static_cast<qsizetype>((*bytes)->size())));
    if (!renderer.isValid()) {
      svgs_.erase(key);
      return;
    }
    ++svg_rasters_;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing, true);
      // Stretches the drawing to the whole box, even where its own proportions differ.
      renderer.render(&p, QRectF(0, 0, size.width(), size.height()));
      // The icon's shape, in the asked colour.
      p.setCompositionMode(QPainter::CompositionMode_SourceIn);
      p.fillRect(image.rect(), qcolor(svg.color));
    }
    image.setDevicePixelRatio(scale);
    cached.image = std::move(image);
  }
  cached.frame = frame_;
  painter.save();
  Point c = svg.bounds.center();
  // The origin moves to the centre so that the rotation turns about it; the image is then drawn
  // from half its size to the left and above.
  painter.translate(c.x, c.y);
  // Qt wants degrees, and a positive angle turns clockwise because y points down.
  painter.rotate(svg.rotation * 180.0 / M_PI);
  float w = svg.bounds.size.width * svg.scale, h = svg.bounds.size.height * svg.scale;
  // Drawn into an exact rectangle, since the image's own size was rounded to whole pixels.
  painter.drawImage(QRectF(-w / 2, -h / 2, w, h), cached.image);
  painter.restore();
}

void Renderer::draw(const ImagePrimitive& primitive, QPainter& painter) {
  // Only this kind of image data holds a QImage. A null pointer or another kind draws nothing.
  auto* data = dynamic_cast<const QtImageData*>(primitive.image.get());
  if (!data) return;
  painter.save();
  // An image has no single colour to carry the opacity, so it is applied here; restore() resets it
  // for the next primitive.
  painter.setOpacity(primitive.opacity);
  if (!(primitive.radii == Corners<float>{}))
    painter.setClipPath(rounded_path(qrect(primitive.bounds), primitive.radii), Qt::IntersectClip);
  painter.drawImage(qrect(primitive.bounds), data->image);
  painter.restore();
}

QImage render_to_image(Renderer& renderer, const Scene& scene, Size viewport, float scale, const AssetSource* assets) {
  // Rounded to whole device pixels and at least 1 by 1, so that even an empty viewport gives an
  // image that can be painted on.
  QImage image(std::max(1, static_cast<int>(std::lround(viewport.width * scale))),
               std::max(1, static_cast<int>(std::lround(viewport.height * scale))), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(scene, painter, scale, assets);
  // Painting must be finished before the image is handed to the caller.
  painter.end();
  return image;
}

}  // namespace ulvo_gui
