/*
 * Shows a playlist in a window where entries can be added, removed, reordered, saved and played.
 * The list widget holds the only working copy: Fill writes paths into it, Entries reads them back,
 * and the edits stay there until Save or PlayAndExit hands them to the session. The session
 * supplies the starting entries, the folders and the window position. PlaylistEditor hooks itself
 * into the shell and keeps at most one dialog, which deletes itself when closed.
 */
#include "qt/playlist_editor.h"

#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include "module_filters.h"
#include "playlist_editor_list.h"
#include "playlist_session.h"
#include "playlist_text.h"
#include "qt/dialogs.h"
#include "shell.h"

namespace zelko_qt {
namespace {

// Dialog units of an 8-point dialog font: a quarter of the average character width across and an
// eighth of the character height down.
constexpr double kUnitX = 1.5, kUnitY = 1.625;

// Turns dialog units into pixels, each number rounded by itself: the list's Units(4, 23, 222, 204)
// becomes x 6, y 37, width 333 and height 332.
QRect Units(int x, int y, int width, int height) {
  return QRect(qRound(x * kUnitX), qRound(y * kUnitY), qRound(width * kUnitX),
               qRound(height * kUnitY));
}

// The path in the bytes the file system uses; Fill decodes with the matching decodeName when it
// shows an entry.
std::string LocalPath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// The Qt file dialog where the desktop offers no real one of its own (as in tests).
void PrepareFileDialog(QFileDialog& dialog) {
  const QString platform = QGuiApplication::platformName();
  dialog.setOption(QFileDialog::DontUseNativeDialog,
                   platform == "offscreen" || platform == "minimal");
  // The filter box shows names without their file patterns.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
}

}  // namespace

PlaylistEditorDialog::PlaylistEditorDialog(PlaylistSession& session)
    : QDialog(nullptr), session_(session) {
  setObjectName("PlaylistEdit");
  setWindowTitle("ZelkoPlayer - PlayList editor");
  // Closing or accepting the dialog also schedules its deletion, so nothing may keep using it
  // afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  QFont font = this->font();
  font.setPointSize(8);
  setFont(font);
  setFixedSize(Units(0, 0, 230, 248).size());

  list_ = new QListWidget(this);
  // Controls are named by their numeric ids, so they can be looked up by number.
  list_->setObjectName(QString::number(kEditorList));
  list_->setGeometry(Units(4, 23, 222, 204));
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { PlayOne(); });

  // Its arrows move the selected entries; it stays in the middle, so both always work.
  arrows_ = new QScrollBar(Qt::Vertical, this);
  arrows_->setObjectName(QString::number(kEditorMove));
  arrows_->setGeometry(Units(4, 4, 54, 16));
  arrows_->setRange(0, 2);
  arrows_->setValue(1);
  // The signal comes when the slider position has moved but the value has not. Putting the
  // position back to 1 cancels the step, so the next click on either arrow works again. Page steps
  // and drags are cancelled too, without moving an entry.
  connect(arrows_, &QScrollBar::actionTriggered, this, [this](int action) {
    if (action == QAbstractSlider::SliderSingleStepAdd) Move(+1);
    if (action == QAbstractSlider::SliderSingleStepSub) Move(-1);
    arrows_->setSliderPosition(1);
  });

  struct Button {
    int id;
    const char* text;
    QRect at;
    // Null for the buttons that need more than a plain call: the click handler tells those apart
    // by id.
    void (PlaylistEditorDialog::*act)();
  };
  const Button buttons[] = {
      {kEditorAddModules, "&Add modules", Units(61, 4, 53, 16), &PlaylistEditorDialog::AddModules},
      {kEditorAddPlaylist, "Add p&laylist", Units(117, 4, 53, 16), nullptr},
      {kEditorDelete, "&Delete mod", Units(173, 4, 53, 16), &PlaylistEditorDialog::DeleteSelected},
      {kEditorLoad, "&Load Playlist", Units(5, 229, 53, 16), nullptr},
      {kEditorSave, "&Save Playlist", Units(61, 229, 53, 16), &PlaylistEditorDialog::Save},
      {kEditorClear, "&Clear playlist", Units(117, 229, 53, 16), nullptr},
      {kEditorPlayAndExit, "Play and E&xit", Units(173, 229, 53, 16),
       &PlaylistEditorDialog::PlayAndExit},
  };
  for (const Button& b : buttons) {
    auto* button = new QPushButton(QString::fromUtf8(b.text), this);
    button->setObjectName(QString::number(b.id));
    button->setGeometry(b.at);
    // Otherwise a button in a dialog could be pressed by Enter while another control has the
    // focus.
    button->setAutoDefault(false);
    // Copied out of the table because the click handler outlives it: the array is gone once the
    // constructor returns.
    const int id = b.id;
    const auto act = b.act;
    connect(button, &QPushButton::clicked, this, [this, id, act] {
      if (act != nullptr)
        (this->*act)();
      else if (id == kEditorClear)
        list_->clear();
      else
        AddOrLoadPlaylist(id == kEditorAddPlaylist);
    });
  }

  Fill(session_.EditorEntries(), true);
  // Without a primary screen a fixed size stands in, so that the placement still has bounds to
  // work with.
  const QRect screen = QGuiApplication::primaryScreen() != nullptr
                           ? QGuiApplication::primaryScreen()->geometry()
                           : QRect(0, 0, 1024, 768);
  const WindowPos at = EditorPlacement(session_.EditorPosition(), width(), height(), screen.width(),
                                       screen.height());
  move(at.x, at.y);
}

// Reads the list from top to bottom, so the order on screen is the order saved and played.
std::vector<std::string> PlaylistEditorDialog::Entries() const {
  std::vector<std::string> entries;
  for (int i = 0; i < list_->count(); ++i) entries.push_back(LocalPath(list_->item(i)->text()));
  return entries;
}

// With replace the old entries go first; otherwise the new ones are added at the end.
void PlaylistEditorDialog::Fill(const std::vector<std::string>& entries, bool replace) {
  if (replace) list_->clear();
  for (const std::string& entry : entries)
    list_->addItem(QFile::decodeName(QByteArray::fromStdString(entry)));
}

// The topmost selected row, or -1 when nothing is selected.
int PlaylistEditorDialog::FirstSelected() const {
  for (int i = 0; i < list_->count(); ++i)
    if (list_->item(i)->isSelected()) return i;
  return -1;
}

// Moves the selected entries one way, +1 from the down arrow and -1 from the up arrow, by
// rebuilding the whole list from a changed copy.
void PlaylistEditorDialog::Move(int direction) {
  std::vector<std::string> entries = Entries();
  std::vector<bool> selected;
  for (int i = 0; i < list_->count(); ++i) selected.push_back(list_->item(i)->isSelected());
  // Both vectors are changed together: selected[i] must still belong to entries[i] afterwards, as
  // the loop below reads it by row.
  MoveSelectedEntries(entries, selected, direction);
  Fill(entries, true);
  // Refilling the list lost the selection; restoring it lets repeated arrow clicks carry the same
  // entries on.
  for (int i = 0; i < list_->count(); ++i) list_->item(i)->setSelected(selected[i]);
}

void PlaylistEditorDialog::AddModules() {
  QFileDialog dialog(this, "Add modules to Playlist",
                     QString::fromStdString(session_.ModuleFolder()));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  PrepareFileDialog(dialog);
  QStringList filters;
  for (const FileFilter& f : ModuleFilters()) filters << NameFilter(f);
  dialog.setNameFilters(filters);
  if (dialog.exec() != QDialog::Accepted) return;
  std::vector<std::string> paths;
  // Paths that do not fit a playlist entry are left out without a message; the others are still
  // added.
  for (const QString& file : dialog.selectedFiles())
    if (std::string path = LocalPath(file); FitsPlaylistEntry(path)) paths.push_back(path);
  Fill(paths, false);
}

// Serves two buttons: append keeps the present entries, otherwise the loaded ones replace them. A
// cancelled choice or a failed read leaves the list as it was.
void PlaylistEditorDialog::AddOrLoadPlaylist(bool append) {
  std::optional<std::string> path = session_.ChooseFile(append);
  if (!path) return;
  if (std::optional<std::vector<std::string>> entries = session_.ReadForEditor(*path))
    Fill(*entries, !append);
}

void PlaylistEditorDialog::Save() {
  QFileDialog dialog(this, "Save Playlist", QString::fromStdString(session_.PlaylistFolder()));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  PrepareFileDialog(dialog);
  dialog.setNameFilters({NameFilter({"ZelkoPlayer Playlist file (*.qxp)", "*.qxp"}),
                         NameFilter({"All files (*.*)", "*.*"})});
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  session_.Save(LocalPath(dialog.selectedFiles().first()), Entries());
}

void PlaylistEditorDialog::DeleteSelected() {
  // selectedItems returns a separate list, so deleting while looping is fine; an item's destructor
  // takes it out of the widget.
  for (QListWidgetItem* item : list_->selectedItems()) delete item;
}

// Goes by the first selected row, and does nothing if there is none.
void PlaylistEditorDialog::PlayOne() {
  const int first = FirstSelected();
  if (first >= 0) session_.PlayOne(LocalPath(list_->item(first)->text()));
}

void PlaylistEditorDialog::PlayAndExit() {
  // Passes -1 as the start when nothing is selected, and the window's position along with it. The
  // editor closes only if the session returns true.
  if (session_.PlayAndExit(Entries(), FirstSelected(), {x(), y()})) accept();
}

PlaylistEditor::PlaylistEditor(Shell& shell) : shell_(shell) {
  shell_.Hooks().openPlaylistEditor = [this] { Open(); };
}

PlaylistEditor::~PlaylistEditor() {
  // The dialog has no parent that would delete it. If it is already gone, the pointer is null and
  // the delete does nothing.
  delete dialog_.data();
}

// Deletion after closing waits for the event loop, so a hidden dialog can still be here; it is
// deleted at once. An editor still on screen is only brought to the front, with its unsaved edits
// kept.
void PlaylistEditor::Open() {
  // A closed editor is gone: the next one opens afresh from the current playlist.
  if (!dialog_.isNull() && !dialog_->isVisible()) delete dialog_.data();
  if (dialog_.isNull()) {
    dialog_ = new PlaylistEditorDialog(shell_.Playlists());
    dialog_->show();
  }
  dialog_->raise();
  dialog_->activateWindow();
}

}  // namespace zelko_qt
