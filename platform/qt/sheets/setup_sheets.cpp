/*
 * Builds the General, Devices and About sheets and connects them to the shell. InstallSheetHooks
 * sets three callbacks that share one SheetState. Opening General or Devices first copies the
 * shell's current settings and actions into the context; the sheet is then built from it and run
 * modally, except that General is shown without blocking while the window is not up yet.
 * MakePageWidget joins a page object with its widget and its table of controls, and has to finish
 * before the page is added to a sheet.
 */
#include "qt/sheets/setup_sheets.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

#include "qt/setup/designs_page_widget.h"
#include "qt/setup/page_widget.h"
#include "qt/setup/setup_sheet.h"
#include "qt/sheets/page_layouts.h"
#include "setup/about_pages.h"
#include "setup/association_page.h"
#include "setup/device_pages.h"
#include "setup/general_pages.h"
#include "setup/reverb_page.h"
#include "shell.h"

namespace zelko_qt {

namespace {

constexpr uint32_t kPlaysModules = 0x40000000;

// Prefers the modal widget, so that a dialog opened from a sheet appears over that sheet. With no
// active window either, the result is null and the dialog has no parent.
QWidget* DialogParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

// The add-preset dialog: asks for a name until the page takes it or the user cancels.
void RunAddPresetDialog(ReverbPage& page) {
  QDialog dialog(DialogParent());
  dialog.setObjectName("addPresetDialog");
  dialog.setWindowTitle(kAddPresetTitle);
  auto* layout = new QVBoxLayout(&dialog);
  auto* prompt = new QLabel(kAddPresetPrompt, &dialog);
  prompt->setObjectName("ctl1002");
  auto* name = new QLineEdit(&dialog);
  name->setObjectName("presetName");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(prompt);
  layout->addWidget(name);
  layout->addWidget(buttons);
  // textEdited is sent for the user's edits and not for setText, so putting the shortened name
  // back does not call this again.
  QObject::connect(name, &QLineEdit::textEdited, name, [name](const QString& text) {
    bool cut = false;
    const std::string kept = CutPresetName(text.toStdString(), &cut);
    if (!cut) return;
    QApplication::beep();
    name->setText(QString::fromStdString(kept));
    name->setCursorPosition(static_cast<int>(name->text().size()));
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // The dialog closes here only when the page has added the preset; any other result leaves it
  // open with the name selected for retyping. Capturing by reference works because exec() below
  // returns only after the dialog is closed.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    if (page.AddPreset(name->text().toStdString()) == AddPresetResult::kAdded) {
      dialog.accept();
      return;
    }
    QApplication::beep();
    name->selectAll();
    name->setFocus();
  });
  dialog.exec();
}

// The Download page: its addresses drawn at their dialog-unit places, the one under the mouse in
// yellow with the hand cursor; a click opens it.
class DownloadPageWidget : public PageWidget {
 public:
  explicit DownloadPageWidget(std::unique_ptr<DownloadPage> page) : PageWidget(std::move(page)) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setMinimumSize(ToPixels({0, 0, 270, 265}).size());
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    PageWidget::paintEvent(event);
    QPainter painter(this);
    // An index into kDownloadLinks; a negative one matches no link, and all are drawn blue.
    const int hovered = download().hovered();
    for (size_t i = 0; i < kDownloadLinks.size(); ++i) {
      const DownloadLink& link = kDownloadLinks[i];
      painter.setPen(static_cast<int>(i) == hovered ? QColor(Qt::yellow) : QColor(Qt::blue));
      painter.drawText(ToPixels({link.x, link.y, link.x + kLinkWidth, link.y + kLinkHeight}),
                       Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(link.address));
    }
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint units = ToUnits(event->position().toPoint());
    if (download().MouseMoved(units.x(), units.y())) update();
    setCursor(download().hovered() >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    const QPoint units = ToUnits(event->position().toPoint());
    download().Clicked(units.x(), units.y());
  }

 private:
  // The constructor accepts nothing but a DownloadPage, so the cast holds.
  DownloadPage& download() { return static_cast<DownloadPage&>(page()); }
  // Dialog units: a quarter of the average character width, an eighth of the line height.
  QRect ToPixels(const DialogRect& r) const {
    const QFontMetrics metrics(font());
    const int x = metrics.averageCharWidth(), y = metrics.height();
    // QRect takes its second corner as inclusive, hence the -1. With a character width of 8 and a
    // line height of 16, the constructor's 270 by 265 units give the corner 539, 529 and a size of
    // 540 by 530 pixels.
    return QRect(QPoint(r.left * x / 4, r.top * y / 8),
                 QPoint(r.right * x / 4 - 1, r.bottom * y / 8 - 1));
  }
  QPoint ToUnits(QPoint pixel) const {
    const QFontMetrics metrics(font());
    // The reverse of ToPixels: at a width of 8, pixel 100 gives 100 * 4 / 8 = 50 units. The lower
    // bound of 1 prevents a division by zero.
    const int x = std::max(1, metrics.averageCharWidth()), y = std::max(1, metrics.height());
    return QPoint(pixel.x() * 4 / x, pixel.y() * 8 / y);
  }
};

PageWidget* ReverbPageWidget(REVERBVALUES& setting) {
  auto page = std::make_unique<ReverbPage>(setting, ReverbsFilePath());
  // Set while the page is still held here; MakePageWidget takes it over.
  page->openAddDialog = [](ReverbPage& reverb) { RunAddPresetDialog(reverb); };
  return MakePageWidget(std::move(page));
}

PageWidget* AssociationPageWidget(const SetupContext& context) {
  auto page = std::make_unique<AssociationPage>(context.programPath, UserDesktopFolders());
  page->shortcutDone = [](int button, bool ok, const std::string& file) {
    const QString what = button == IDC_START_MENU ? "The menu item" : "The desktop icon";
    if (ok)
      QMessageBox::information(DialogParent(), "Zelko Player",
                               what + " is " + QString::fromStdString(file) + ".");
    else
      QMessageBox::warning(DialogParent(), "Zelko Player",
                           what + " could not be written" +
                               (file.empty() ? QString() : " to " + QString::fromStdString(file)) +
                               ".");
  };
  return MakePageWidget(std::move(page));
}

// What the shell's call points share: the context, refreshed from the shell at each opening.
struct SheetState {
  // The dialog callbacks are set once, since Refresh leaves them alone. OpenAbout relies on this:
  // it uses openAddress without a refresh.
  explicit SheetState(Shell& s) : shell(s) { UseDesktopDialogs(context); }

  void Refresh() {
    ShellSetupAccess access = shell.SetupAccess();
    context.settings = access.settings;
    // Falls back to a local word, so that the context's deviceOptions is not null even without a
    // playback control.
    context.deviceOptions = access.deviceOptions != nullptr ? access.deviceOptions : &noDevice;
    context.deviceIndex = access.deviceIndex;
    context.programPath = access.programPath;
    context.applyPriorities = access.applyPriorities;
    context.applyDisplayMode = access.applyDisplayMode;
    context.applyVolume = access.applyVolume;
    context.zoom = access.zoom;
    context.applyZoom = access.applyZoom;
    cQXEngine* engine = access.engine;
    context.listDevices = [engine] {
      std::vector<SetupDevice> devices;
      if (engine == nullptr) return devices;
      for (uint32_t i = 0; i < 16; ++i) {
        // Cleared for each index, so one whose caps the engine does not fill in is left out. The
        // entries keep the engine's index: with only 0 and 3 usable, they carry 0 and 3, not 0 and
        // 1.
        uint32_t caps = 0;
        char name[256] = {}, description[1024] = {};
        engine->QueryPCMDevice(i, &caps, name, description);
        if ((caps & kPlaysModules) != 0) devices.push_back({i, name});
      }
      return devices;
    };
    windowUp = access.windowUp;
    context.openGeneralSetup = [this] { OpenGeneral(0); };
    context.openDevicesSetup = [this] { OpenDevices(0); };
  }

  // With the window up, the sheet runs modally and the flag is cleared right after Run. Otherwise
  // the work is deferred, and the flag stays set until the sheet's finished signal clears it, so a
  // second request in between does nothing.
  void OpenGeneral(int startPage) {
    if (context.generalSetupOpen) return;
    Refresh();
    if (!windowUp) {
      // The first start of a new version: the sheet comes up beside the window once it is there,
      // and what it stores is saved with the other settings.
      context.generalSetupOpen = 1;
      // Tied to guard, so the call is dropped if this state is destroyed before the timer fires.
      QTimer::singleShot(0, &guard, [this, startPage] { ShowFirstStartSheet(startPage); });
      return;
    }
    context.generalSetupOpen = 1;
    std::unique_ptr<SetupSheet> sheet(MakeGeneralSheet());
    sheet->Run(startPage);
    context.generalSetupOpen = 0;
  }

  SetupSheet* MakeGeneralSheet() {
    auto* designs = new DesignsPageWidget(
        shell.Designs(), shell.CurrentDesign(), shell.CurrentScheme(),
        [this](int design, int scheme) { shell.SwitchDesign(design, scheme); });
    return MakeGeneralSetupSheet(context, designs, DialogParent());
  }

  // Refreshes again because the call was deferred and the shell's values may have changed since.
  // show() returns at once; the sheet deletes itself on closing, and firstStartSheet then turns
  // null.
  void ShowFirstStartSheet(int startPage) {
    Refresh();
    SetupSheet* sheet = MakeGeneralSheet();
    firstStartSheet = sheet;
    // Told apart from a sheet that a command opens (which stops the player until it closes).
    sheet->setObjectName("firstStartSheet");
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(sheet, &QDialog::finished, &guard, [this] { context.generalSetupOpen = 0; });
    if (auto* tabs = sheet->findChild<QTabWidget*>()) tabs->setCurrentIndex(startPage);
    sheet->show();
    // A start page that was already current sends no currentChanged, so the page is started
    // directly as well.
    if (auto* tabs = sheet->findChild<QTabWidget*>())
      if (auto* page = dynamic_cast<PageWidget*>(tabs->currentWidget())) page->Start();
  }

  // A sheet still open refers to this state through its callbacks, so it has to go before the
  // members do. After it has closed and been deleted, the pointer is null and delete does nothing.
  ~SheetState() { delete firstStartSheet.data(); }

  void OpenDevices(int startPage) {
    if (context.devicesSetupOpen) return;
    Refresh();
    context.devicesSetupOpen = 1;
    std::unique_ptr<SetupSheet> sheet(MakeDevicesSetupSheet(context, DialogParent()));
    sheet->Run(startPage);
    context.devicesSetupOpen = 0;
  }

  void OpenAbout(int startPage) {
    if (aboutOpen) return;
    aboutOpen = true;
    std::unique_ptr<SetupSheet> sheet(MakeAboutSheet(context.openAddress, DialogParent()));
    sheet->Run(startPage);
    aboutOpen = false;
  }

  Shell& shell;
  SetupContext context;
  uint64_t noDevice = 0;  // the option word while no playback control exists
  bool aboutOpen = false;
  bool windowUp = false;
  QObject guard;  // ends the deferred work with the shell
  QPointer<SetupSheet> firstStartSheet;
};

}  // namespace

// Returns a widget with its controls built but not yet started; the caller owns it until a sheet
// takes it. page must not be null.
PageWidget* MakePageWidget(std::unique_ptr<SetupPage> page) {
  const int dialog = page->dialog();
  PageWidget* widget = nullptr;
  if (auto* download = dynamic_cast<DownloadPage*>(page.get())) {
    // Both pointers refer to the same object, so page gives it up before the new owner takes it;
    // otherwise it would be deleted twice.
    page.release();
    widget = new DownloadPageWidget(std::unique_ptr<DownloadPage>(download));
  } else {
    widget = new PageWidget(std::move(page));
  }
  BuildPageControls(widget, dialog);
  return widget;
}

// Tab numbers depend on designs: the reverb page is tab 3 with it and tab 2 without, so a start
// page above 1 means a different tab. context.settings must be set, as it is dereferenced here.
SetupSheet* MakeGeneralSetupSheet(SetupContext& context, PageWidget* designs, QWidget* parent) {
  auto* sheet = new SetupSheet("General Setup", true, parent);
  sheet->AddPage(MakePageWidget(std::make_unique<GeneralPage>(context)));
  sheet->AddPage(MakePageWidget(std::make_unique<VisualPage>(context)));
  if (designs != nullptr) sheet->AddPage(designs);
  sheet->AddPage(ReverbPageWidget(context.settings->reverbData));
  sheet->AddPage(MakePageWidget(std::make_unique<QuickDirPage>(context)));
  sheet->AddPage(MakePageWidget(std::make_unique<ArchivesPage>(context)));
  sheet->AddPage(AssociationPageWidget(context));
  return sheet;
}

// Start pages count in the order of these calls: 0 is SndPropertiesPage, 1 WinWavePage, 2
// PlrModPage.
SetupSheet* MakeDevicesSetupSheet(SetupContext& context, QWidget* parent) {
  auto* sheet = new SetupSheet("Devices Setup", true, parent);
  sheet->AddPage(MakePageWidget(std::make_unique<SndPropertiesPage>(context)));
  sheet->AddPage(MakePageWidget(std::make_unique<WinWavePage>(context)));
  sheet->AddPage(MakePageWidget(std::make_unique<PlrModPage>(context)));
  return sheet;
}

SetupSheet* MakeAboutSheet(const std::function<void(const std::string&)>& openAddress,
                           QWidget* parent) {
  auto* sheet = new SetupSheet("About", false, parent);
  sheet->AddPage(MakePageWidget(std::make_unique<VersionPage>()));
  sheet->AddPage(MakePageWidget(std::make_unique<CreditsPage>()));
  sheet->AddPage(MakePageWidget(std::make_unique<DownloadPage>(openAddress)));
  sheet->AddPage(MakePageWidget(std::make_unique<ThanksPage>()));
  return sheet;
}

// The callbacks ask for DialogParent() when they are called, not when they are set, so each dialog
// attaches to whatever is in front at that moment. Cancelling a file or folder dialog gives
// nullopt.
void UseDesktopDialogs(SetupContext& context) {
  context.browseFolder = [](const std::string& title) -> std::optional<std::string> {
    const QString folder = QFileDialog::getExistingDirectory(
        DialogParent(), QString::fromStdString(title), QDir::homePath());
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString();
  };
  context.browseFile = [](const std::string& title, const std::string& folder,
                          const std::vector<std::string>& filters) -> std::optional<std::string> {
    QStringList list;
    for (const std::string& filter : filters) list << QString::fromStdString(filter);
    QFileDialog dialog(DialogParent(), QString::fromStdString(title),
                       QString::fromStdString(folder));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(list);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
  };
  context.openAddress = [](const std::string& address) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
  };
}

// The state lives as long as one of the three callbacks is kept. It holds the shell by reference,
// so they must not be called once the shell is gone.
void InstallSheetHooks(Shell& shell) {
  auto state = std::make_shared<SheetState>(shell);
  ShellHooks& hooks = shell.Hooks();
  hooks.openGeneralSetup = [state](int startPage) { state->OpenGeneral(startPage); };
  hooks.openDevicesSetup = [state](int startPage) { state->OpenDevices(startPage); };
  hooks.openAbout = [state](int startPage) { state->OpenAbout(startPage); };
}

}  // namespace zelko_qt
