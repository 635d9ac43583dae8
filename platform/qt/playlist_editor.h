// The playlist editor, "PlaylistEdit": a modeless dialog with the list of entries, an arrow pair
// that moves the selected entries, and buttons to add modules and playlists, delete, load, save,
// clear, and play. What it does with the lists is the shell's (PlaylistSession); this is its face.
#pragma once

#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

class QListWidget;
class QScrollBar;
class Shell;
class PlaylistSession;

namespace zelko_qt {

// Control ids, also the controls' object names.
enum PlaylistEditorControl {
  kEditorList = 300,
  kEditorLoad = 302,
  kEditorSave = 303,
  kEditorAddPlaylist = 304,
  kEditorAddModules = 305,
  kEditorDelete = 308,
  kEditorClear = 307,
  kEditorPlayAndExit = 310,
  kEditorMove = 311,
};

class PlaylistEditorDialog : public QDialog {
 public:
  explicit PlaylistEditorDialog(PlaylistSession& session);

  std::vector<std::string> Entries() const;

 private:
  void Fill(const std::vector<std::string>& entries, bool replace);
  void Move(int direction);
  void AddModules();
  void AddOrLoadPlaylist(bool append);
  void Save();
  void DeleteSelected();
  void PlayOne();
  void PlayAndExit();
  int FirstSelected() const;

  PlaylistSession& session_;
  QListWidget* list_;
  QScrollBar* arrows_;
};

// Opens the editor on PC_EPLAYLIST, or brings the open one to the front.
class PlaylistEditor {
 public:
  explicit PlaylistEditor(Shell& shell);  // fills the shell's call point
  ~PlaylistEditor();
  PlaylistEditor(const PlaylistEditor&) = delete;
  PlaylistEditor& operator=(const PlaylistEditor&) = delete;

  void Open();
  PlaylistEditorDialog* Dialog() const { return dialog_.data(); }

 private:
  Shell& shell_;
  QPointer<PlaylistEditorDialog> dialog_;
};

}  // namespace zelko_qt
