/*
 * Paints anti-aliased shapes into a grid of floating-point colours and narrows the result to
 * 16-bit pictures. Shapes and paints are closures evaluated at pixel centres; the combining
 * functions wrap other shapes, so a compound shape is one call that fans out. Drawing arguments
 * are in window coordinates while storage and the clip are local, and the origin converts between
 * them, so a crop accepts the same drawing calls as the whole window. ToPicture feeds that origin
 * into the dither pattern as well and writes the key values last.
 */
#include "canvas.h"

#include <algorithm>

#include "design/design_records.h"

Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Color Scale(Color c, float k) {
  return {c.r * k, c.g * k, c.b * k};
}
// Sums are not clamped, which lets PreviewOf add up many samples and scale the total down
// afterwards.
Color Add(Color a, Color b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}

Color Exact555(Color c) {
  // 0.5 becomes 15.5, rounds to 16 and returns 16/31. Quantise adds a threshold below 1 before
  // flooring, so such a level comes out the same at each dither position and a flat area shows no
  // pattern.
  auto q = [](float v) { return std::round(std::clamp(v, 0.0f, 1.0f) * 31.0f) / 31.0f; };
  return {q(c.r), q(c.g), q(c.b)};
}

Sdf Circle(float cx, float cy, float radius) {
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; };
}

Sdf RoundRect(float left, float top, float right, float bottom, float radius) {
  float cx = (left + right) / 2, cy = (top + bottom) / 2;
  // Half extents of the inner rectangle whose corners are the arc centres. The radius must not
  // exceed half the shorter side; at exactly half, as in the 36-pixel bar with radius 18, hy is 0
  // and the ends are semicircles.
  float hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
  return [=](float x, float y) {
    float qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
  };
}

Sdf Capsule(float ax, float ay, float bx, float by, float radius) {
  return [=](float x, float y) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float len2 = dx * dx + dy * dy;
    // Projects the point onto the segment and clamps it to the ends. Equal end points give a
    // circle instead of a division by zero.
    float h = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - dx * h, py - dy * h) - radius;
  };
}

Sdf Polygon(std::vector<std::pair<float, float>> v) {
  return [v = std::move(v)](float x, float y) {
    // Needs at least one point, and neighbouring points, the last and first included, must differ
    // because the squared edge length is a divisor below.
    float d = (x - v[0].first) * (x - v[0].first) + (y - v[0].second) * (y - v[0].second);
    float s = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
      float ex = v[j].first - v[i].first, ey = v[j].second - v[i].second;
      float wx = x - v[i].first, wy = y - v[i].second;
      float h = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
      float bx = wx - ex * h, by = wy - ey * h;
      d = std::min(d, bx * bx + by * by);
      bool c1 = y >= v[i].second, c2 = y<v[j].second, c3 = ex * wy> ey * wx;
      // Each edge crossed by the horizontal line on one side of the point flips the sign, so the
      // points may run in either direction.
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
  };
}

Sdf Union(Sdf a, Sdf b) {
  return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}
Sdf Subtract(Sdf a, Sdf b) {
  return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}
Sdf Offset(Sdf a, float by) {
  return [=](float x, float y) { return a(x, y) - by; };
}

Paint Solid(Color c) {
  return [=](float, float) { return c; };
}
Paint VerticalGradient(float top, float bottom, Color from, Color to) {
  return [=](float, float y) {
    return Mix(from, to, std::clamp((y - top) / (bottom - top), 0.0f, 1.0f));
  };
}
Paint RadialGradient(float cx, float cy, float radius, Color centre, Color edge) {
  return [=](float x, float y) {
    return Mix(centre, edge, std::clamp(std::hypot(x - cx, y - cy) / radius, 0.0f, 1.0f));
  };
}

Canvas::Canvas(int width, int height, Color fill)
    : width_(width),
      height_(height),
      pixels_(static_cast<size_t>(width) * height, fill),
      clipX1_(width),
      clipY1_(height) {}

// Pixels stay where they are and only their window position changes. Any clip is dropped, so set
// the clip after the origin.
void Canvas::SetOrigin(int x, int y) {
  originX_ = x;
  originY_ = y;
  ClearClip();
}

void Canvas::SetClip(int x0, int y0, int x1, int y1) {
  clipX0_ = std::clamp(x0 - originX_, 0, width_);
  clipY0_ = std::clamp(y0 - originY_, 0, height_);
  // The far edges are clamped against the near ones, so a rectangle outside the canvas yields an
  // empty clip, not an inverted one.
  clipX1_ = std::clamp(x1 - originX_, clipX0_, width_);
  clipY1_ = std::clamp(y1 - originY_, clipY0_, height_);
}

template <class F>
void Canvas::ForClip(F f) {
  for (int y = clipY0_; y < clipY1_; ++y)
    for (int x = clipX0_; x < clipX1_; ++x) f(x, y);
}

void Canvas::Blend(int x, int y, Color c, float alpha) {
  x -= originX_;
  y -= originY_;
  if (x < clipX0_ || y < clipY0_ || x >= clipX1_ || y >= clipY1_) return;
  BlendLocal(x, y, c, alpha);
}

// Does no bounds check: the caller must pass local coordinates that lie inside the canvas.
void Canvas::BlendLocal(int x, int y, Color c, float alpha) {
  if (alpha <= 0) return;
  Color& p = at(x, y);
  p = Mix(p, c, std::min(alpha, 1.0f));
}

void Canvas::Fill(const Sdf& shape, const Paint& paint, float opacity) {
  ForClip([&](int x, int y) {
    float px = x + originX_ + 0.5f, py = y + originY_ + 0.5f;
    float c = Coverage(shape, px, py);
    if (c > 0) BlendLocal(x, y, paint(px, py), c * opacity);
  });
}

void Canvas::Bevel(const Sdf& shape, float width, float light, float shade, bool recess) {
  ForClip([&](int x, int y) {
    float px = x + originX_ + 0.5f, py = y + originY_ + 0.5f;
    float d = shape(px, py);
    // Skips pixels the rim cannot reach; for width 2 those with a distance above 0.5 or below
    // -2.5.
    if (d > 0.5f || d < -width - 0.5f) return;
    // Outline normal from the distance field; the light comes from the top left.
    float nx = shape(px + 0.5f, py) - shape(px - 0.5f, py);
    float ny = shape(px, py + 0.5f) - shape(px, py - 0.5f);
    float len = std::hypot(nx, ny);
    // Where the distance field is flat, such as the centre of a circle, there is no direction to
    // light and the division below would fail.
    if (len < 1e-4f) return;
    // The light vector has length 1, so an edge facing straight up gets 0.8 and one facing right
    // gets -0.6, which is shaded.
    float lit = (nx * -0.6f + ny * -0.8f) / len;  // 1 where the rim faces the light
    if (recess) lit = -lit;
    float rim = std::clamp(1.0f - (-d) / width, 0.0f, 1.0f) * Coverage(shape, px, py);
    if (lit > 0)
      BlendLocal(x, y, Color{1, 1, 1}, rim * lit * light);
    else
      BlendLocal(x, y, Color{0, 0, 0}, rim * -lit * shade);
  });
}

void Canvas::Glow(const Sdf& shape, Color color, float spread, float opacity) {
  ForClip([&](int x, int y) {
    float d = shape(x + originX_ + 0.5f, y + originY_ + 0.5f);
    if (d <= 0 || d >= spread) return;
    // Squaring makes the falloff soft: halfway through the spread a quarter of the opacity is
    // left.
    float t = 1.0f - d / spread;
    BlendLocal(x, y, color, t * t * opacity);
  });
}

Canvas Canvas::Crop(int x, int y, int w, int h) const {
  Canvas out(w, h);
  out.SetOrigin(x, y);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      int sx = x + i - originX_, sy = y + j - originY_;
      // Parts of the rectangle outside this canvas keep the new canvas's black fill. The source's
      // clip has no effect on the copy.
      if (sx >= 0 && sy >= 0 && sx < width_ && sy < height_) out.at(i, j) = at(sx, sy);
    }
  return out;
}

void Canvas::Paste(const Canvas& from) {
  for (int j = 0; j < from.height(); ++j)
    for (int i = 0; i < from.width(); ++i) {
      int x = from.originX() + i - originX_, y = from.originY() + j - originY_;
      // Writes directly to the pixels, so the clip is ignored; whatever falls outside the canvas
      // is dropped.
      if (x >= 0 && y >= 0 && x < width_ && y < height_) at(x, y) = from.at(i, j);
    }
}

namespace {

// 4 x 4 ordered-dither thresholds in [0, 1).
float Bayer(int x, int y) {
  static constexpr int kMatrix[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // The thresholds run from 1/32 to 31/32. Masking with 3 repeats the matrix every four pixels,
  // also for negative positions.
  return (kMatrix[y & 3][x & 3] + 0.5f) / 16.0f;
}

int Quantise(float v, float threshold) {
  // A level of 10.25 becomes 11 where the threshold is at least 0.75, in 4 of 16 cells, and 10
  // elsewhere, so the average is kept.
  return std::clamp(static_cast<int>(std::floor(std::clamp(v, 0.0f, 1.0f) * 31.0f + threshold)), 0,
                    31);
}

}  // namespace

Picture ToPicture(const Canvas& canvas, const std::vector<Key>* keys) {
  int originX = canvas.originX(), originY = canvas.originY();
  Picture out;
  out.width = canvas.width();
  out.height = canvas.height();
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      size_t i = static_cast<size_t>(y) * out.width + x;
      // When keys are passed there must be one per pixel, in the same row order as the canvas.
      Key key = keys ? (*keys)[i] : Key::kSolid;
      if (key == Key::kHole) {
        out.pixels[i] = kHolePixel;
        continue;
      }
      if (key == Key::kSeeThrough) {
        out.pixels[i] = kSeeThroughPixel;
        continue;
      }
      // Exact levels stay exact: the threshold never reaches 1.
      float t = Bayer(x + originX, y + originY) * 0.999f;
      Color c = canvas.at(x, y);
      auto p =
          static_cast<uint16_t>(Quantise(c.r, t) << 10 | Quantise(c.g, t) << 5 | Quantise(c.b, t));
      // Neither key value has the lowest blue bit set, so setting it is enough to tell the pixel
      // from both, at the cost of one blue level.
      if (p == kHolePixel || p == kSeeThroughPixel) p |= 1;  // a dark solid pixel stays solid
      out.pixels[i] = p;
    }
  return out;
}
