// Design pixels and the window's own (Qt's logical) pixels at a zoom. Qt already scales logical
// pixels by the screen's device-pixel ratio, so a design pixel spans zoom / ratio logical pixels:
// zoom x zoom device pixels, never scaled twice.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

namespace zelko_qt {

class WindowScale {
 public:
  WindowScale() = default;
  WindowScale(int zoom, double devicePixelRatio);

  double factor() const { return factor_; }  // logical pixels per design pixel
  QSize ToWindow(QSize design) const;
  // Edges rounded alike, so that rectangles that touch in the design touch in the window.
  QRect ToWindow(const QRect& design) const;
  // Every logical pixel the design rectangle touches (for repainting).
  QRect Covering(const QRect& design) const;
  // The design pixel under a window point.
  QPoint ToDesign(QPointF window) const;

 private:
  double factor_ = 1;
};

}  // namespace zelko_qt
