/*
 * Builds the Designs page's controls under their numeric ids and paints the design preview
 * straight onto the page. The choices are made by DesignsPage, which the constructor hands to
 * PageWidget; the base class carries messages between it and the controls. The controls must be
 * named here, before Start looks for them.
 */
#include "qt/setup/designs_page_widget.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zelko_qt {

namespace {

// Room for the largest preview, 160 x 96, and the box's caption.
constexpr int kPreviewBoxWidth = 180;
constexpr int kPreviewBoxHeight = 132;

// Red is in bits 10 to 14, green in 5 to 9, blue in 0 to 4. Each 5-bit value is widened by
// repeating its top bits, so 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132. qRgb makes the
// pixel opaque.
QRgb Rgb555(uint16_t pixel) {
  auto channel = [](int value) { return value << 3 | value >> 2; };
  return qRgb(channel(pixel >> 10 & 31), channel(pixel >> 5 & 31), channel(pixel & 31));
}

template <typename Control>
Control* Named(Control* control, int id) {
  control->setObjectName(ControlName(id));
  return control;
}

}  // namespace

DesignsPageWidget::DesignsPageWidget(const DesignList& list, int currentDesign, int currentScheme,
                                     DesignsPage::SwitchFunction switchDesign, QWidget* parent)
    : PageWidget(std::make_unique<DesignsPage>(list, currentDesign, currentScheme,
                                               std::move(switchDesign)),
                 parent) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow("Design:", Named(new QComboBox(this), IDC_DESIGN_BOX));
  form->addRow("Scheme:", Named(new QComboBox(this), IDC_SCHEME_BOX));
  form->addRow("File:", Named(new QLabel(this), IDC_DESIGN_FILE));
  form->addRow("", Named(new QLabel(this), IDC_DESIGN_SIZE));
  form->addRow("Schemes:", Named(new QLabel(this), IDC_SCHEME_COUNT));
  layout->addLayout(form);
  auto* info = Named(new QLabel(this), IDC_DESIGN_INFO);
  info->setWordWrap(true);
  layout->addWidget(info);
  auto* preview = Named(new QGroupBox("Preview", this), IDC_PREVIEW_BOX);
  preview->setFixedSize(kPreviewBoxWidth, kPreviewBoxHeight);
  layout->addWidget(preview, 0, Qt::AlignHCenter);
  layout->addStretch();
}

QRect DesignsPageWidget::PreviewRect() const {
  // designs() is not const; the cast is only used to read the preview.
  auto& page = const_cast<DesignsPageWidget*>(this)->designs();
  const DesignPreview& preview = page.preview();
  QWidget* box = Control(IDC_PREVIEW_BOX);
  if (!preview.shown() || box == nullptr) return {};
  // The box is a direct child, so its geometry is already in the page coordinates that paintEvent
  // draws in.
  const QRect area = box->geometry();
  int x = 0, y = 0;
  PlacePreview({area.x(), area.y(), area.width(), area.height()}, preview.width, preview.height,
               fontMetrics().height(), x, y);
  return QRect(x, y, preview.width, preview.height);
}

void DesignsPageWidget::paintEvent(QPaintEvent* event) {
  // Goes first so that the page has handled its paint message before the preview is read.
  PageWidget::paintEvent(event);
  const DesignPreview& preview = designs().preview();
  const QRect place = PreviewRect();
  if (place.isEmpty()) return;
  QImage image(preview.width, preview.height, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels. Clearing it lets the background show wherever no run
  // writes.
  image.fill(Qt::transparent);
  for (const PreviewRun& run : PreviewRuns(preview)) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(run.row));
    // Nothing is clipped here: each run must lie inside the preview's width and height.
    for (int i = 0; i < run.length; ++i) line[run.column + i] = Rgb555(run.pixels[i]);
  }
  QPainter painter(this);
  painter.drawImage(place.topLeft(), image);
}

}  // namespace zelko_qt
