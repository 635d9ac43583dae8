/*
 * Turns the shell's plain requests into modal Qt dialogs and hands back plain results. Message
 * box, file dialog and menu each block in a nested event loop, during which the parent window may
 * be destroyed and take the dialog, its child, with it. A QPointer therefore watches each one: it
 * turns null in that case, so nothing is read from a dead dialog and the closing delete has no
 * effect. Text comes in as UTF-8, while a chosen path goes out in the file system's encoding.
 */
#include "qt/dialogs.h"

#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

namespace zelko_qt {
namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kError:
      return QMessageBox::Critical;
    case MessageIcon::kWarning:
      return QMessageBox::Warning;
    case MessageIcon::kQuestion:
      return QMessageBox::Question;
    case MessageIcon::kInformation:
      return QMessageBox::Information;
    case MessageIcon::kNone:
      break;
  }
  return QMessageBox::NoIcon;
}

bool DesktopDialogs() {
  const QString platform = QGuiApplication::platformName();
  return platform != "offscreen" && platform != "minimal";
}

// The dialog names its filter as shown, without the patterns that HideNameFilterDetails hides.
int FilterIndex(const QStringList& filters, const QString& selected) {
  // Cutting at the last " (" keeps parentheses in the description: "Modules (old) (*.mod)" matches
  // the shown name "Modules (old)". When two filters show the same name, the first one wins.
  for (int i = 0; i < filters.size(); ++i) {
    const QString& f = filters[i];
    if (selected == f || selected == f.left(f.lastIndexOf(" ("))) return i;
  }
  return -1;
}

void AddEntries(QMenu* menu, const std::vector<MenuEntry>& entries) {
  for (const MenuEntry& entry : entries) {
    switch (entry.kind) {
      case MenuEntry::Kind::kSeparator:
        menu->addSeparator();
        break;
      case MenuEntry::Kind::kSubmenu: {
        QMenu* sub = menu->addMenu(QString::fromStdString(entry.text));
        // Checkable only while checked, so an unchecked entry gets no empty check box.
        sub->menuAction()->setCheckable(entry.checked);
        sub->menuAction()->setChecked(entry.checked);
        sub->setEnabled(entry.enabled);
        AddEntries(sub, entry.entries);
        break;
      }
      case MenuEntry::Kind::kItem: {
        QAction* action = menu->addAction(QString::fromStdString(entry.text));
        // ShowMenu reads the id back from here; an entry with id 0 would look like no choice at
        // all.
        action->setData(entry.id);
        action->setCheckable(entry.checked);
        action->setChecked(entry.checked);
        action->setEnabled(entry.enabled);
        break;
      }
    }
  }
}

}  // namespace

MessageAnswer ShowMessageBox(QWidget* parent, const MessageBoxRequest& request) {
  const bool yesNo = request.buttons == MessageButtons::kYesNo;
  // On the heap: the window may be destroyed while the box runs (an exit by signal), and takes
  // its children with it.
  QPointer<QMessageBox> box =
      new QMessageBox(BoxIcon(request.icon), QString::fromStdString(request.caption),
                      QString::fromStdString(request.text),
                      yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
  box->setWindowModality(Qt::ApplicationModal);
  if (request.modality == MessageModality::kSystem)
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  const int answer = box->exec();
  delete box.data();
  if (!yesNo) return MessageAnswer::kOk;
  // Anything but Yes, such as dismissing the box with Escape, counts as No.
  return answer == QMessageBox::Yes ? MessageAnswer::kYes : MessageAnswer::kNo;
}

QString NameFilter(const FileFilter& filter) {
  QString patterns = QString::fromStdString(filter.patterns);
  // Qt separates patterns by blanks, so "*.it;*.xm" becomes "*.it *.xm".
  patterns.replace(';', ' ');
  return QString::fromStdString(filter.description) + " (" + patterns + ")";
}

std::optional<OpenFileResult> ShowOpenFileDialog(QWidget* parent, const OpenFileRequest& request) {
  QPointer<QFileDialog> dialog = new QFileDialog(parent, QString::fromStdString(request.title),
                                                 QString::fromStdString(request.initialDirectory));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  dialog->setOption(QFileDialog::DontUseNativeDialog, !DesktopDialogs());
  QStringList filters;
  for (const FileFilter& f : request.filters) filters << NameFilter(f);
  dialog->setNameFilters(filters);
  // An index outside the list leaves the dialog on its own initial filter.
  if (request.filterIndex >= 0 && request.filterIndex < filters.size())
    dialog->selectNameFilter(filters[request.filterIndex]);
  const bool accepted = dialog->exec() == QDialog::Accepted;
  if (dialog.isNull()) return std::nullopt;  // gone with the window
  const QStringList chosen = dialog->selectedFiles();
  const int index = FilterIndex(filters, dialog->selectedNameFilter());
  delete dialog.data();
  if (!accepted || chosen.isEmpty()) return std::nullopt;
  OpenFileResult result;
  // When the reported name matches no filter, the caller gets its requested index back unchanged,
  // which may itself be out of range.
  result.filterIndex = index < 0 ? request.filterIndex : index;
  result.path = QFile::encodeName(chosen.first()).toStdString();
  return result;
}

int ShowMenu(QWidget* parent, const MenuModel& model) {
  QPointer<QMenu> menu = new QMenu(parent);
  menu->setObjectName(QString::fromStdString(model.name));
  AddEntries(menu, model.entries);
  QAction* chosen = menu->exec(QCursor::pos());
  if (menu.isNull()) return 0;
  // A menu dismissed without a choice returns a null action. The id must be fetched before the
  // delete below, which destroys the actions along with their menu.
  const int id = chosen ? chosen->data().toInt() : 0;
  delete menu.data();
  return id;
}

}  // namespace zelko_qt
