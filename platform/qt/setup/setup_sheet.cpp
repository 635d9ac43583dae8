/*
 * Puts setup pages into tabs above one row of buttons. A change of the current tab starts the page
 * shown, a change reported by a page enables Apply, and both OK and Apply walk the page list. A
 * page needs its controls before AddPage, since the first tab added becomes current and is started
 * at once.
 */
#include "qt/setup/setup_sheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "qt/setup/page_widget.h"

namespace zelko_qt {

SetupSheet::SetupSheet(const QString& title, bool withApply, QWidget* parent)
    : QDialog(parent), tabs_(new QTabWidget(this)) {
  setWindowTitle(title);
  setObjectName("setupSheet");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
  ok->setObjectName("okButton");
  buttons->addButton(QDialogButtonBox::Cancel)->setObjectName("cancelButton");
  if (withApply) {
    apply_ = buttons->addButton(QDialogButtonBox::Apply);
    apply_->setObjectName("applyButton");
    apply_->setEnabled(false);
    connect(apply_, &QPushButton::clicked, this, [this] {
      ApplyPages();
      apply_->setEnabled(false);
    });
  }
  connect(ok, &QPushButton::clicked, this, [this] {
    ApplyPages();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { StartCurrentPage(); });
}

void SetupSheet::AddPage(PageWidget* page) {
  pages_.push_back(page);
  page->onChanged = [this] {
    if (apply_ != nullptr) apply_->setEnabled(true);
  };
  tabs_->addTab(page, QString::fromStdString(page->page().title()));
}

void SetupSheet::StartCurrentPage() {
  // The cast relies on AddPage being the only source of tabs; without tabs currentWidget() is
  // null.
  if (auto* page = static_cast<PageWidget*>(tabs_->currentWidget())) page->Start();
}

int SetupSheet::Run(int startPage) {
  if (startPage >= 0 && startPage < tabs_->count()) tabs_->setCurrentIndex(startPage);
  // setCurrentIndex sends no signal when startPage is already current, so the page is started here
  // too.
  StartCurrentPage();
  return exec();
}

void SetupSheet::ApplyPages() {
  for (PageWidget* page : pages_) page->ApplyPage();
}

}  // namespace zelko_qt
