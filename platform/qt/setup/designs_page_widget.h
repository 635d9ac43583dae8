// The Designs page on the desktop: the design and scheme boxes, the info fields and the preview
// painted into the "Preview" box with its see-through pixels left out.
#pragma once

#include "qt/setup/page_widget.h"
#include "setup/designs_page.h"

namespace zelko_qt {

class DesignsPageWidget : public PageWidget {
 public:
  DesignsPageWidget(const DesignList& list, int currentDesign, int currentScheme,
                    DesignsPage::SwitchFunction switchDesign, QWidget* parent = nullptr);

  DesignsPage& designs() { return static_cast<DesignsPage&>(page()); }
  // Where the preview is painted in the page, empty when none is shown.
  QRect PreviewRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace zelko_qt
