#include "qt/dialogs.h"

#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>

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

void AddEntries(QMenu* menu, const std::vector<MenuEntry>& entries) {
  for (const MenuEntry& entry : entries) {
    switch (entry.kind) {
      case MenuEntry::Kind::kSeparator:
        menu->addSeparator();
        break;
      case MenuEntry::Kind::kSubmenu: {
        QMenu* sub = menu->addMenu(QString::fromStdString(entry.text));
        sub->menuAction()->setCheckable(entry.checked);
        sub->menuAction()->setChecked(entry.checked);
        sub->setEnabled(entry.enabled);
        AddEntries(sub, entry.entries);
        break;
      }
      case MenuEntry::Kind::kItem: {
        QAction* action = menu->addAction(QString::fromStdString(entry.text));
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
  QMessageBox box(BoxIcon(request.icon), QString::fromStdString(request.caption),
                  QString::fromStdString(request.text),
                  yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
  box.setWindowModality(Qt::ApplicationModal);
  if (request.modality == MessageModality::kSystem)
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  const int answer = box.exec();
  if (!yesNo) return MessageAnswer::kOk;
  return answer == QMessageBox::Yes ? MessageAnswer::kYes : MessageAnswer::kNo;
}

QString NameFilter(const FileFilter& filter) {
  QString patterns = QString::fromStdString(filter.patterns);
  patterns.replace(';', ' ');
  return QString::fromStdString(filter.description) + " (" + patterns + ")";
}

std::optional<OpenFileResult> ShowOpenFileDialog(QWidget* parent, const OpenFileRequest& request) {
  QFileDialog dialog(parent, QString::fromStdString(request.title),
                     QString::fromStdString(request.initialDirectory));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setOption(QFileDialog::DontUseNativeDialog, !DesktopDialogs());
  QStringList filters;
  for (const FileFilter& f : request.filters) filters << NameFilter(f);
  dialog.setNameFilters(filters);
  if (request.filterIndex >= 0 && request.filterIndex < filters.size())
    dialog.selectNameFilter(filters[request.filterIndex]);
  const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  const int index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
  OpenFileResult result;
  result.filterIndex = index < 0 ? request.filterIndex : index;
  if (!chosen) {
    result.path.clear();
    return std::nullopt;
  }
  result.path = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
  return result;
}

int ShowMenu(QWidget* parent, const MenuModel& model) {
  QMenu menu(parent);
  menu.setObjectName(QString::fromStdString(model.name));
  AddEntries(&menu, model.entries);
  QAction* chosen = menu.exec(QCursor::pos());
  return chosen ? chosen->data().toInt() : 0;
}

}  // namespace zelko_qt
