// A floating-point RGB canvas with anti-aliased shapes given as signed distance functions, and its
// conversion into 5-5-5 pictures with the design key colours.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

struct Color {
  float r = 0, g = 0, b = 0;
};

constexpr Color Rgb(int r, int g, int b) {
  return Color{r / 255.0f, g / 255.0f, b / 255.0f};
}
Color Mix(Color a, Color b, float t);
Color Scale(Color c, float k);
Color Add(Color a, Color b);
// The nearest colour that 5-5-5 pixels hold exactly (flat areas that objects are drawn over).
Color Exact555(Color c);

// Signed distance in pixels to a shape's outline: negative inside.
using Sdf = std::function<float(float x, float y)>;
// Colour of the paint at a pixel centre.
using Paint = std::function<Color(float x, float y)>;

Sdf Circle(float cx, float cy, float radius);
Sdf RoundRect(float left, float top, float right, float bottom, float radius);
Sdf Capsule(float ax, float ay, float bx, float by, float radius);
Sdf Polygon(std::vector<std::pair<float, float>> points);
Sdf Union(Sdf a, Sdf b);
Sdf Subtract(Sdf a, Sdf b);
Sdf Offset(Sdf a, float by);  // grows the shape by `by` pixels (shrinks when negative)

Paint Solid(Color c);
Paint VerticalGradient(float top, float bottom, Color from, Color to);
Paint RadialGradient(float cx, float cy, float radius, Color centre, Color edge);

// How much of the pixel around (x, y) lies inside the shape.
inline float Coverage(const Sdf& shape, float x, float y) {
  float d = shape(x, y);
  return d <= -0.5f ? 1.0f : d >= 0.5f ? 0.0f : 0.5f - d;
}

class Canvas {
 public:
  Canvas(int width, int height, Color fill = {});

  int width() const { return width_; }
  int height() const { return height_; }
  // Window position of the canvas's first pixel: shapes, clips and Blend use window coordinates.
  int originX() const { return originX_; }
  int originY() const { return originY_; }
  void SetOrigin(int x, int y);
  // Pixels by their place in the canvas.
  Color& at(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  Color at(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

  // Drawing touches only pixels inside the clip rectangle (x0, y0 inclusive; x1, y1 exclusive).
  void SetClip(int x0, int y0, int x1, int y1);
  void ClearClip() { SetClip(originX_, originY_, originX_ + width_, originY_ + height_); }
  struct Clip {
    int x0, y0, x1, y1;  // local
  };
  Clip GetClip() const { return {clipX0_, clipY0_, clipX1_, clipY1_}; }
  void RestoreClip(Clip clip) {
    clipX0_ = clip.x0;
    clipY0_ = clip.y0;
    clipX1_ = clip.x1;
    clipY1_ = clip.y1;
  }

  // Paints the shape with the given opacity, anti-aliased at its outline.
  void Fill(const Sdf& shape, const Paint& paint, float opacity = 1.0f);
  // Lights the inner rim of a shape from the top left and shades it at the bottom right (the
  // other way round for a recess).
  void Bevel(const Sdf& shape, float width, float light, float shade, bool recess = false);
  // A soft shadow or glow around a shape: opacity falls off over `spread` pixels outside it.
  void Glow(const Sdf& shape, Color color, float spread, float opacity);
  void Blend(int x, int y, Color c, float alpha);
  // A copy of the window rectangle (x, y, w, h), keeping its window position.
  Canvas Crop(int x, int y, int w, int h) const;
  // Copies another canvas to its window position.
  void Paste(const Canvas& from);

 private:
  template <class F>
  void ForClip(F f);

  void BlendLocal(int x, int y, Color c, float alpha);

  int width_;
  int height_;
  std::vector<Color> pixels_;
  int originX_ = 0, originY_ = 0;
  int clipX0_ = 0, clipY0_ = 0, clipX1_, clipY1_;  // local
};

// Narrows the canvas's clip to a window rectangle for a scope (drawing a part touches only its
// neighbourhood, which keeps drawing fast).
class ClipTo {
 public:
  ClipTo(Canvas& c, float x0, float y0, float x1, float y1) : c_(c), saved_(c.GetClip()) {
    Canvas::Clip now = saved_;
    c.SetClip(static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
              static_cast<int>(std::ceil(x1)), static_cast<int>(std::ceil(y1)));
    Canvas::Clip narrowed = c.GetClip();
    c.RestoreClip({std::max(now.x0, narrowed.x0), std::max(now.y0, narrowed.y0),
                   std::max(std::max(now.x0, narrowed.x0), std::min(now.x1, narrowed.x1)),
                   std::max(std::max(now.y0, narrowed.y0), std::min(now.y1, narrowed.y1))});
  }
  ClipTo(const ClipTo&) = delete;
  ClipTo& operator=(const ClipTo&) = delete;
  ~ClipTo() { c_.RestoreClip(saved_); }

 private:
  Canvas& c_;
  Canvas::Clip saved_;
};

// Per-pixel transparency of a picture: solid, hole (0x0400) or see-through (0x0020).
enum class Key : uint8_t { kSolid, kHole, kSeeThrough };

// A 5-5-5 picture, rows top-down (the BMP writer turns them bottom-up).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint16_t> pixels;
};

// Quantises with ordered dithering whose phase follows window positions, so a crop of the window
// matches the background it was cut from. Solid pixels never come out as a key colour.
Picture ToPicture(const Canvas& canvas, const std::vector<Key>* keys = nullptr);
