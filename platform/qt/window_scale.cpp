/*
 * Converts between design and window pixels with a single factor. Sizes and layout rectangles
 * round to the nearest pixel, repaint areas round outward, and points round down to the design
 * pixel that contains them.
 */
#include "qt/window_scale.h"

#include <cmath>

namespace zelko_qt {

// Zoom 3 at ratio 2 gives 1.5; a ratio of zero or less leaves the plain zoom.
WindowScale::WindowScale(int zoom, double devicePixelRatio)
    : factor_(devicePixelRatio > 0 ? zoom / devicePixelRatio : zoom) {}

QSize WindowScale::ToWindow(QSize design) const {
  return QSize(static_cast<int>(std::lround(design.width() * factor_)),
               static_cast<int>(std::lround(design.height() * factor_)));
}

QRect WindowScale::ToWindow(const QRect& design) const {
  const auto at = [this](int v) { return static_cast<int>(std::lround(v * factor_)); };
  const int left = at(design.x()), top = at(design.y());
  // The width is the distance between rounded edges. At 1.5, x 1 width 1 covers 2 to 3 and x 2
  // width 1 covers 3 to 5, without a gap.
  return QRect(left, top, at(design.x() + design.width()) - left,
               at(design.y() + design.height()) - top);
}

QRect WindowScale::Covering(const QRect& design) const {
  if (design.isEmpty()) return QRect();
  const int left = static_cast<int>(std::floor(design.x() * factor_));
  const int top = static_cast<int>(std::floor(design.y() * factor_));
  const int right = static_cast<int>(std::ceil((design.x() + design.width()) * factor_));
  const int bottom = static_cast<int>(std::ceil((design.y() + design.height()) * factor_));
  return QRect(left, top, right - left, bottom - top);
}

// Floor, unlike a cast, puts a point just left of the origin in pixel -1, not 0.
QPoint WindowScale::ToDesign(QPointF window) const {
  return QPoint(static_cast<int>(std::floor(window.x() / factor_)),
                static_cast<int>(std::floor(window.y() / factor_)));
}

}  // namespace zelko_qt
