// The playlist editor and dropped files, used as a person does in the real window under the
// offscreen platform: the editor's controls clicked, its file dialogs answered, files dropped on
// the window from a file manager.
#include "qt/playlist_editor.h"

#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include "playlist_fixture.h"
#include "stored_settings.h"

namespace {

using namespace playlist_test;
using zelko_qt::QtPlatform;

// Looks the editor up afresh among the top-level windows. Visibility is part of the test because a
// closed window may still exist as an object.
QWidget* OpenEditor() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "PlaylistEdit" && w->isVisible()) return w;
  return nullptr;
}

// Counts rather than finds, so the tests can tell a second editor from the first one brought
// forward, and can wait for zero after closing.
int OpenEditors() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    n += w->objectName() == "PlaylistEdit" && w->isVisible();
  return n;
}

QStringList Texts(QListWidget* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Call this before the click that opens the dialog: it only arms a timer, and the answer runs from
// the event loop while the click is still waiting on the modal dialog. Folder and name are
// captured by value because this function has returned by then. The answer may run more than once
// on the same dialog, so it sets everything anew each time.
void Choose(const std::string& folder, const QString& typed) {
  WhenShown<QFileDialog>([folder, typed](QFileDialog* dialog) {
    dialog->setDirectory(Q(folder));
    // This is the object name of the name field in Qt's own file dialog.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(typed);
    // QFileDialog declares accept as protected, so the call goes through the base class; being
    // virtual, it still reaches the file dialog's version.
    static_cast<QDialog*>(dialog)->accept();  // the OK button
  });
}

using PlaylistEditorUse = PlaylistWorldTest;

TEST_F(PlaylistEditorUse, TheCurrentListIsMovedSavedAndPlayedFromTheSelection) {
  const std::string list = List("three.qxp", {Song("first"), Song("second"), Song("third")});
  Trace trace(world->root + "/trace.txt");
  QPoint editorAt;
  int code = RunPlayerScript({list}, [&](Shell& shell, QtPlatform& platform) {
    // Waits until all three songs have played and playback has stopped, so that whatever the trace
    // gains later comes from the editor.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return trace.Played().size() == 3 && !shell.Playing(); }, 10000));
    QTest::keyClick(platform.Window(), Qt::Key_E, Qt::AltModifier);
    QWidget* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), "ZelkoPlayer - PlayList editor");
    // The editor's controls carry their numbers as object names; the clicks further down find them
    // by the same numbers.
    const std::pair<int, QString> buttons[] = {{305, "&Add modules"},   {304, "Add p&laylist"},
                                               {308, "&Delete mod"},    {302, "&Load Playlist"},
                                               {303, "&Save Playlist"}, {307, "&Clear playlist"},
                                               {310, "Play and E&xit"}};
    for (const auto& [id, text] : buttons) {
      auto* button = editor->findChild<QPushButton*>(QString::number(id));
      ASSERT_NE(button, nullptr) << id;
      EXPECT_EQ(button->text(), text);
    }
    auto* entries = editor->findChild<QListWidget*>("300");
    auto* arrows = editor->findChild<QScrollBar*>("311");
    ASSERT_NE(entries, nullptr);
    ASSERT_NE(arrows, nullptr);
    EXPECT_EQ(Texts(entries), QStringList({Q(Song("first")), Q(Song("second")), Q(Song("third"))}))
        << "the current playlist, blanks and all";
    QTest::keyClick(platform.Window(), Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(OpenEditors(), 1) << "the open editor comes to the front";

    // The moved entry stays selected, so repeated steps carry the same one along. From first,
    // second, third, one step down gives third, first, second; one step up gives first, second,
    // third, and another gives first, third, second.
    entries->item(2)->setSelected(true);
    arrows->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // down: the last wraps to the top
    EXPECT_EQ(Texts(entries), QStringList({Q(Song("third")), Q(Song("first")), Q(Song("second"))}));
    EXPECT_TRUE(entries->item(0)->isSelected());
    arrows->triggerAction(QAbstractSlider::SliderSingleStepSub);  // up: the first wraps to the end
    arrows->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(Texts(entries), QStringList({Q(Song("first")), Q(Song("third")), Q(Song("second"))}));

    // The name is typed without an extension, and the file is expected as saved.qxp with one path
    // per line, each ended by CR LF.
    Choose(world->root, "saved");
    editor->findChild<QPushButton*>("303")->click();
    EXPECT_EQ(ReadText(world->root + "/saved.qxp"),
              Song("first") + "\r\n" + Song("third") + "\r\n" + Song("second") + "\r\n");

    entries->clearSelection();
    // Entry 1 is now "third", so playing from there should add "third" and "second" and leave out
    // "first": 3 + 2 = 5 songs in the trace.
    entries->item(1)->setSelected(true);
    // Noted before the click because that closes the editor, and kept outside the script because
    // the stored position is compared after the player has ended.
    editorAt = editor->pos();
    editor->findChild<QPushButton*>("310")->click();
    EXPECT_TRUE(QTest::qWaitFor([] { return OpenEditors() == 0; }, 2000)) << "closed";
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return trace.Played().size() == 5 && !shell.Playing(); }, 10000));
  });
  EXPECT_EQ(code, 0);
  const std::vector<std::string> played = trace.Played();
  // The indexes below need all five entries, so a shorter trace ends the test here.
  ASSERT_EQ(played.size(), 5u);
  EXPECT_EQ(played[3], "third") << "from the selected entry";
  EXPECT_EQ(played[4], "second");
  std::optional<std::vector<uint8_t>> pos =
      StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey1, "PLEpos");
  ASSERT_TRUE(pos.has_value());
  // "PLEpos" is x and then y, four bytes each; the copy below takes exactly these eight.
  ASSERT_EQ(pos->size(), 8u);
  int32_t xy[2];
  std::memcpy(xy, pos->data(), 8);
  EXPECT_EQ(xy[0], editorAt.x());
  EXPECT_EQ(xy[1], editorAt.y());
}

TEST_F(PlaylistEditorUse, ModulesAndAnM3uListAreAddedDeletedAndOnePlays) {
  std::filesystem::create_directories(world->root + "/lists");
  // The paths are relative to the list's own folder, not to the working directory, and contain
  // blanks. "second" comes before "first", so the checks can see that the file's order is kept;
  // the #EXTM3U line must not become an entry.
  WriteText(world->root + "/lists/two.m3u",
            "#EXTM3U\n../my music/second song.mod\n"
            "../my music/first song.mod\n");
  Trace trace(world->root + "/trace.txt");
  int code = RunPlayerScript({}, [&](Shell& shell, QtPlatform& platform) {
    QTest::keyClick(platform.Window(), Qt::Key_E, Qt::AltModifier);
    QWidget* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    auto* entries = editor->findChild<QListWidget*>("300");
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(entries->count(), 0);

    // Several names go into the one field, each in quotes, which also protects the blanks inside
    // them.
    Choose(music, "\"first song.mod\" \"third song.mod\"");  // two chosen at once
    editor->findChild<QPushButton*>("305")->click();
    EXPECT_EQ(Texts(entries), QStringList({Q(Song("first")), Q(Song("third"))}));

    Choose(world->root + "/lists", "two.m3u");
    editor->findChild<QPushButton*>("304")->click();  // added after them
    // Two entries plus the list's two make four; "first" now appears twice, as duplicates are
    // kept.
    EXPECT_EQ(Texts(entries), QStringList({Q(Song("first")), Q(Song("third")), Q(Song("second")),
                                           Q(Song("first"))}));
    Choose(world->root + "/lists", "two.m3u");
    // Loading discards the four entries and leaves the list's two, where adding the same file
    // would have made six.
    editor->findChild<QPushButton*>("302")->click();  // in their place
    EXPECT_EQ(Texts(entries), QStringList({Q(Song("second")), Q(Song("first"))}));

    entries->item(0)->setSelected(true);
    editor->findChild<QPushButton*>("308")->click();
    EXPECT_EQ(Texts(entries), QStringList({Q(Song("first"))}));

    QListWidgetItem* item = entries->item(0);
    item->setSelected(true);
    // visualItemRect gives viewport coordinates, so the mouse events go to the viewport and not to
    // the list widget itself.
    const QPoint at = entries->visualItemRect(item).center();
    QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(entries->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(QTest::qWaitFor([&] { return trace.Played().size() == 1; }, 5000));
    EXPECT_NE(OpenEditor(), nullptr) << "a double click leaves the editor open";

    editor->findChild<QPushButton*>("307")->click();
    EXPECT_EQ(entries->count(), 0);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([] { return OpenEditors() == 0; }, 2000));
    // Opens the editor by command this time, not by key.
    shell.Execute(PC_EPLAYLIST);
    ASSERT_NE(OpenEditor(), nullptr) << "opens again";
    EXPECT_EQ(OpenEditor()->findChild<QListWidget*>("300")->count(), 0)
        << "from the current playlist, which the editor's list did not change";
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(trace.Played(), std::vector<std::string>{"first"});
}

// Delivers an enter event and then a drop straight to the window, as a drag from a file manager
// would. sendEvent returns only after the window has handled the event, so the data and both
// events can live on the stack.
void DropOn(QWidget* window, const std::vector<std::string>& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& p : paths) urls << QUrl::fromLocalFile(Q(p));
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  EXPECT_TRUE(drop.isAccepted());
}

TEST_F(PlaylistEditorUse, DroppedFilesBuildAListOrPlayAlone) {
  const std::string shortcut = world->root + "/Desktop link.lnk";
  WriteText(shortcut, "not a module");
  Trace trace(world->root + "/trace.txt");
  int code = RunPlayerScript({}, [&](Shell& shell, QtPlatform& platform) {
    // Four files are dropped, but the trace is expected to reach three: the .lnk file is left out
    // and the others play in the order dropped.
    DropOn(platform.Window(), {Song("first"), shortcut, Song("second"), Song("third")});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return trace.Played().size() == 3 && !shell.Playing(); }, 10000));
    DropOn(platform.Window(), {Song("second")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return trace.Played().size() == 4; }, 5000));
    DropOn(platform.Window(), {shortcut});
    // Nothing should happen after this drop, so there is no condition to wait for; the pause gives
    // a song started by mistake time to reach the trace checked below.
    QTest::qWait(200);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(trace.Played(), (std::vector<std::string>{"first", "second", "third", "second"}));
  std::optional<std::vector<uint8_t>> path =
      StoredValue(registry::HKEY_CURRENT_USER, kInstanceKey1, "MusicPath");
  // "third" was the last song of the dropped list, while "second" was played alone after it.
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(path->data())), Song("third"))
      << "a single dropped file does not become the stored one";
}

}  // namespace
