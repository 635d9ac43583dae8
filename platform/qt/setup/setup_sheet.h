// A property sheet of setup pages: one tab per page, OK, Cancel and (unless left out) Apply, which
// a page's first change enables. Each page is set up when its tab is first shown; OK and Apply
// apply the pages that were.
#pragma once

#include <QDialog>
#include <vector>

class QPushButton;
class QTabWidget;

namespace zelko_qt {

class PageWidget;

class SetupSheet : public QDialog {
 public:
  SetupSheet(const QString& title, bool withApply, QWidget* parent = nullptr);

  // The sheet owns the page from here on.
  void AddPage(PageWidget* page);
  // Modal; returns when the sheet closes (QDialog::Accepted after OK).
  int Run(int startPage);

  PageWidget* Page(int index) const { return pages_.at(index); }
  void ApplyPages();

 private:
  void StartCurrentPage();

  QTabWidget* tabs_;
  QPushButton* apply_ = nullptr;
  std::vector<PageWidget*> pages_;
};

}  // namespace zelko_qt
