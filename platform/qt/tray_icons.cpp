/*
 * Draws the tray pictures in code and keeps one QSystemTrayIcon per id in a map. Add makes the
 * icon on first use; later calls for that id just change the tooltip and show it again. Qt's
 * activation reasons become TrayMouse events for one shared click handler. That handler may remove
 * icons while a click is still being delivered, and both the click code and Remove allow for it.
 */
#include "qt/tray_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace zelko_qt {
namespace {

constexpr int kSize = 32;

// The base runs from y 7 to y 25 and the tip lies at mid-height, y 16. left and right are the x
// limits; pointsRight chooses which of them is the tip.
QPainterPath Triangle(qreal left, qreal right, bool pointsRight) {
  QPainterPath path;
  const qreal tip = pointsRight ? right : left, base = pointsRight ? left : right;
  path.moveTo(base, 7);
  path.lineTo(tip, kSize / 2.0);
  path.lineTo(base, kSize - 7);
  path.closeSubpath();
  return path;
}

}  // namespace

QIcon TrayPicture(int id) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x2a, 0x3a, 0x5a));
  p.drawRoundedRect(QRectF(1, 1, kSize - 2, kSize - 2), 6, 6);
  p.setBrush(QColor(0xf0, 0xc0, 0x40));
  switch (id) {
    case 101:  // next
      p.drawPath(Triangle(8, 21, true));
      // The bar begins at x 21, exactly where the triangle's tip ends.
      p.drawRect(QRectF(21, 7, 3, kSize - 14));
      break;
    case 102:  // play
      p.drawPath(Triangle(10, 24, true));
      break;
    case 103:  // previous
      p.drawRect(QRectF(8, 7, 3, kSize - 14));
      p.drawPath(Triangle(11, 24, false));
      break;
    case 104:  // stop
      p.drawRect(QRectF(9, 9, kSize - 18, kSize - 18));
      break;
    default: {  // the player: a Z
      QPen pen(QColor(0xf0, 0xc0, 0x40), 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawPolyline(QPolygonF({QPointF(9, 9), QPointF(23, 9), QPointF(9, 23), QPointF(23, 23)}));
      break;
    }
  }
  return QIcon(pixmap);
}

TrayIcons::TrayIcons(ClickHandler onClick, QObject* parent)
    : QObject(parent), onClick_(std::move(onClick)) {}

TrayIcons::~TrayIcons() = default;

bool TrayIcons::Available() {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcons::Add(int id, const std::string& tooltip) {
  // A new id gets an empty pointer here, which marks the icon as still to be made; the click
  // signal is thus connected once per icon.
  auto& icon = icons_[id];
  if (!icon) {
    icon = std::make_unique<QSystemTrayIcon>(TrayPicture(id));
    connect(icon.get(), &QSystemTrayIcon::activated, this,
            [this, id](QSystemTrayIcon::ActivationReason reason) {
              switch (reason) {
                case QSystemTrayIcon::Trigger:
                  onClick_(id, TrayMouse::kLeftDown);
                  break;
                case QSystemTrayIcon::DoubleClick:
                  onClick_(id, TrayMouse::kLeftDoubleClick);
                  break;
                case QSystemTrayIcon::Context:  // a right click: its press and its release
                  onClick_(id, TrayMouse::kRightDown);
                  // The handler may have removed this icon on the press, so the release is sent
                  // only while the id is still in the map.
                  if (Has(id)) onClick_(id, TrayMouse::kRightUp);
                  break;
                default:
                  break;
              }
            });
  }
  // At most the first 63 bytes of the tooltip are shown.
  icon->setToolTip(QString::fromStdString(tooltip.substr(0, 63)));
  icon->show();
}

void TrayIcons::Remove(int id) {
  auto it = icons_.find(id);
  if (it == icons_.end()) return;
  it->second->hide();
  it->second.release()->deleteLater();  // it may be the sender of the click being handled
  icons_.erase(it);
}

}  // namespace zelko_qt
