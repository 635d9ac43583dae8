/*
 * Turns flat tables into the widgets of the setup pages. A table is read in order: some entries
 * create a control, others only steer where the next controls go, so an entry's position matters
 * as much as its content. BuildPageControls finds the table by dialog number and tracks the
 * current box and row while walking it, and MakeControl creates each widget. The tables are built
 * once, on first use, and shared by later calls.
 */
#include "qt/sheets/page_layouts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <initializer_list>
#include <map>
#include <vector>

namespace zelko_qt {

namespace {

// kRow, kGroup, kEndGroup and kStretch are handled by BuildPageControls itself; the rest go to
// MakeControl. A new control kind needs a case there, because the default returns null and the
// result goes straight into the row.
enum class K {
  kRow,       // starts a new row of the current box
  kGroup,     // a titled box (its radios form one exclusive group) in a new row
  kEndGroup,  // back to the box around it
  kCheck,
  kRadio,
  kSlider,
  kLabel,  // fixed text, with an identifier when the page enables or disables it
  kValue,  // a text the page sets
  kEdit,
  kShortEdit,  // an edit of at most 8 characters
  kCombo,
  kButton,
  kSpin,  // up and down arrows only: each press reports +1 or -1
  kStretch,
};

// An id of 0 leaves the widget without an object name. text is a bare pointer kept in tables that
// live until the program ends, so it has to point to a string literal or other static storage.
// Sliders, edits, combos and spins ignore it.
struct ControlPlace {
  K kind;
  int id = 0;
  const char* text = "";
};

using Layout = std::vector<ControlPlace>;

Layout EchoRows() {
  // Delay field, delay spin, feedback field, feedback spin of the ten echoes.
  static const int kEchoes[10][4] = {
      {410, 411, 408, 409}, {414, 415, 412, 413}, {418, 419, 416, 417}, {422, 423, 420, 421},
      {426, 427, 424, 425}, {428, 429, 430, 431}, {432, 433, 434, 435}, {436, 437, 438, 439},
      {440, 441, 442, 443}, {444, 445, 446, 447}};
  static const char* kNames[10] = {"Echo 1", "Echo 2", "Echo 3", "Echo 4", "Echo 5",
                                   "Echo 6", "Echo 7", "Echo 8", "Echo 9", "Echo 10"};
  Layout rows = {{K::kGroup, 0, "Echoes (delay in 1/10000 s, feedback)"}};
  for (int e = 0; e < 10; ++e) {
    // The identifiers come from a table because their order changes half way: Echo 1 has its delay
    // in 410 and 411 and its feedback in 408 and 409, while Echo 6 begins with the delay in 428
    // and 429. Counting up by a fixed step would swap the two fields in half of the rows.
    rows.insert(rows.end(), {{K::kRow},
                             {K::kLabel, 0, kNames[e]},
                             {K::kShortEdit, kEchoes[e][0]},
                             {K::kSpin, kEchoes[e][1]},
                             {K::kShortEdit, kEchoes[e][2]},
                             {K::kSpin, kEchoes[e][3]},
                             {K::kStretch}});
  }
  rows.push_back({K::kEndGroup});
  return rows;
}

// The order of kBoxes is the order on screen, left to right and then down; the identifiers do not
// ascend with it, so a new type goes where it should appear.
Layout AssociationRows() {
  struct Box {
    int id;
    const char* text;
  };
  static const Box kBoxes[] = {
      {801, "669"}, {808, "FAR"}, {811, "FNK"}, {814, "IT"},  {817, "M15"}, {820, "MDL"},
      {802, "MED"}, {806, "MOD"}, {809, "MTM"}, {812, "NST"}, {815, "ZM"},  {825, "QXD"},
      {804, "QXP"}, {821, "S3M"}, {803, "STM"}, {807, "ULT"}, {810, "XM"},  {805, "AMS"},
      {813, "MP3"}, {816, "WAV"}, {818, "RTM"}, {819, "RAD"}, {822, "MID"},
  };
  Layout rows = {{K::kGroup, 0, "Open these files with Zelko Player"}};
  int column = 0;
  for (const Box& box : kBoxes) {
    // Opens a row before box 0, 6, 12 and 18, so the 23 boxes fill three rows of six and one of
    // five.
    if (column++ % 6 == 0) rows.push_back({K::kRow});
    rows.push_back({K::kCheck, box.id, box.text});
  }
  // The second and third user fields do not directly follow their check boxes in number: 832 goes
  // with 834 and 833 with 835.
  rows.insert(rows.end(), {{K::kRow},
                           {K::kCheck, 827, "User:"},
                           {K::kEdit, 828},
                           {K::kCheck, 832, "User:"},
                           {K::kEdit, 834},
                           {K::kCheck, 833, "User:"},
                           {K::kEdit, 835},
                           {K::kEndGroup},
                           {K::kRow},
                           {K::kButton, 823, "&Select all"},
                           {K::kButton, 824, "&Unselect all"},
                           {K::kStretch},
                           {K::kRow},
                           {K::kButton, 829, "Add item to Start &menu"},
                           {K::kButton, 830, "Add icon to &Desktop"},
                           {K::kButton, 831, "Add icon to &Quicklaunch"}});
  return rows;
}

Layout ArchiverRow(const char* name, int field, int button) {
  return {{K::kRow}, {K::kLabel, 0, name}, {K::kEdit, field}, {K::kButton, button, "Browse..."}};
}

// The three rows lie in one group box, which is the parent of their radio buttons, so choosing one
// Home clears the others. The field is passed before the button although its identifier is the
// higher one, as in 1007, 1009, 1008.
Layout QuickDirRow(int radio, int field, int button) {
  return {
      {K::kRow}, {K::kRadio, radio, "Home"}, {K::kEdit, field}, {K::kButton, button, "Browse..."}};
}

// Strings the parts together without adding entries, so a box may be opened in one part and closed
// in a later one, as the Directories box of dialog 1000 is.
Layout Join(std::initializer_list<Layout> parts) {
  Layout all;
  for (const Layout& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Identifiers are unique within one dialog only: 1022 is a different check box in 1016 and in
// 1400, and 1016 is both a dialog and a radio button of dialog 1000. Look a control up from its
// own page, not across the sheet.
const std::map<int, Layout>& Layouts() {
  static const std::map<int, Layout> layouts = {
      {1016,
       {{K::kRow},
        {K::kLabel, 0, "Process priority:"},
        {K::kLabel, 0, "Low"},
        {K::kSlider, 1017},
        {K::kLabel, 0, "Realtime"},
        {K::kRow},
        {K::kCheck, 1020, "Enable multiple instances"},
        {K::kRow},
        {K::kCheck, 1021, "Restore an invisible window"},
        {K::kRow},
        {K::kCheck, 1022, "Restore all invisible windows"},
        {K::kRow},
        {K::kCheck, 1023, "Do not report the audio device in use"},
        {K::kRow},
        {K::kCheck, 1024, "Show the Open module dialog when the default file is not found"},
        {K::kRow},
        {K::kCheck, 1028, "Multi-user operation"},
        {K::kRow},
        {K::kButton, 1027, "Sound settings..."},
        {K::kStretch}}},
      {1900,
       {{K::kRow},
        {K::kLabel, 0, "Visualisation priority:"},
        {K::kLabel, 0, "Idle"},
        {K::kSlider, 1901},
        {K::kLabel, 0, "Time critical"},
        {K::kGroup, 0, "When displayed show:"},
        {K::kCheck, 1902, "Tray icon"},
        {K::kCheck, 1903, "Tray playback controls"},
        {K::kCheck, 1904, "Taskbar item"},
        {K::kEndGroup},
        {K::kGroup, 0, "When minimized show:"},
        {K::kCheck, 1905, "Tray icon"},
        {K::kCheck, 1906, "Tray playback controls"},
        {K::kCheck, 1907, "Taskbar item"},
        {K::kEndGroup},
        {K::kGroup, 0, "Zoom"},
        {K::kRadio, 1908, "Auto"},
        {K::kRadio, 1909, "1x"},
        {K::kRadio, 1910, "2x"},
        {K::kRadio, 1911, "3x"},
        {K::kEndGroup}}},
      {400, Join({{{K::kRow},
                   {K::kLabel, 0, "Presets:"},
                   {K::kCombo, 401},
                   {K::kButton, 402, "Add preset"},
                   {K::kButton, 403, "Remove preset"},
                   {K::kRow},
                   {K::kLabel, 0, "Amplify (dB):"},
                   {K::kLabel, 448, "-36"},
                   {K::kSlider, 405},
                   {K::kLabel, 449, "+12"},
                   {K::kValue, 404},
                   {K::kRow},
                   {K::kLabel, 0, "Echoes:"},
                   {K::kSlider, 407},
                   {K::kValue, 406}},
                  EchoRows()})},
      {1000, Join({{{K::kGroup, 0, "File type"},
                    {K::kRadio, 1001, "MOD"},
                    {K::kRadio, 1003, "MP3"},
                    {K::kRadio, 1005, "WAV"},
                    {K::kRadio, 1016, "SID"},
                    {K::kRadio, 1002, "FM"},
                    {K::kRadio, 1004, "MID"},
                    {K::kRadio, 1006, "Playlist"},
                    {K::kEndGroup},
                    {K::kGroup, 0, "Directories"}},
                   QuickDirRow(1007, 1009, 1008),
                   QuickDirRow(1010, 1012, 1011),
                   QuickDirRow(1013, 1015, 1014),
                   {{K::kEndGroup}}})},
      {900, Join({{{K::kRow},
                   {K::kCheck, 901, "Ignore archives"},
                   {K::kRow},
                   {K::kCheck, 902, "View an archive as a directory"},
                   {K::kRow},
                   {K::kCheck, 903, "Ignore the directory structure"},
                   {K::kGroup, 0, "Archivers"}},
                  ArchiverRow("ace:", 904, 905),
                  ArchiverRow("arj:", 906, 907),
                  ArchiverRow("rar or unrar:", 908, 909),
                  ArchiverRow("unzip:", 910, 911),
                  {{K::kEndGroup}}})},
      {800, AssociationRows()},
      {1500,
       {{K::kRow},
        {K::kLabel, 0, "Global volume:"},
        {K::kSlider, 1504},
        {K::kValue, 1503},
        {K::kRow},
        {K::kCheck, 1507, "Open the wave/raw writer setup before recording"},
        {K::kRow},
        {K::kButton, 1510, "General settings..."},
        {K::kStretch}}},
      {1400,
       {{K::kRow},
        {K::kLabel, 0, "Output rate:"},
        {K::kCombo, 1401},
        {K::kStretch},
        {K::kGroup, 0, "Channels"},
        {K::kRadio, 1404, "Mono"},
        {K::kRadio, 1405, "Stereo"},
        {K::kEndGroup},
        {K::kGroup, 0, "Resolution"},
        {K::kRadio, 1406, "8 bit"},
        {K::kRadio, 1407, "16 bit"},
        {K::kEndGroup},
        {K::kGroup, 0, "Buffer refill"},
        {K::kRadio, 1412, "Callback thread"},
        {K::kRadio, 1413, "Callback function"},
        {K::kEndGroup},
        {K::kRow},
        {K::kCheck, 1022, "Interpolation"},
        {K::kCheck, 1023, "High-quality mixing"},
        {K::kRow},
        {K::kLabel, 0, "Buffer length (ms):"},
        {K::kSlider, 1411},
        {K::kValue, 1410},
        {K::kRow},
        {K::kLabel, 0, "Buffer count:"},
        {K::kSlider, 1409},
        {K::kValue, 1408}}},
      {1100, {{K::kRow}, {K::kLabel, 0, "Output device:"}, {K::kCombo, 1101}, {K::kStretch}}},
      {100,
       {{K::kRow},
        {K::kLabel, 0, "Zelko Player, a tracker music module player"},
        {K::kRow},
        {K::kLabel, 0, "Program build:"},
        {K::kValue, 102},
        {K::kStretch},
        {K::kRow},
        {K::kLabel, 0, "Library build:"},
        {K::kValue, 103},
        {K::kStretch}}},
      {4100,
       {{K::kRow},
        {K::kLabel, 0, "Zelko Player and the QX music library"},
        {K::kRow},
        {K::kValue, 5004},
        {K::kRow},
        {K::kValue, 5005},
        {K::kRow},
        {K::kValue, 5006}}},
      {4000, {{K::kRow}, {K::kLabel, 0, "Designs, modules and news are found here:"}}},
      {110,
       {{K::kRow},
        {K::kLabel, 0,
         "Thanks to the authors of the trackers and their modules, and to everyone who keeps "
         "the formats alive."}}},
  };
  return layouts;
}

// The parent must be the box the control sits in: Qt makes radio buttons exclusive among those
// sharing a parent widget, and rows are layouts, not widgets. Returns null for kinds that create
// no control.
QWidget* MakeControl(const ControlPlace& place, QWidget* parent) {
  QWidget* control = nullptr;
  const QString text = QString::fromUtf8(place.text);
  switch (place.kind) {
    case K::kCheck:
      control = new QCheckBox(text, parent);
      break;
    case K::kRadio:
      control = new QRadioButton(text, parent);
      break;
    case K::kSlider: {
      auto* slider = new QSlider(Qt::Horizontal, parent);
      slider->setMinimumWidth(160);
      control = slider;
      break;
    }
    case K::kLabel:
    case K::kValue: {
      auto* label = new QLabel(text, parent);
      // Fixed text may need several lines, as on dialog 110; a value is not wrapped and keeps 32
      // pixels even while it is empty.
      label->setWordWrap(place.kind == K::kLabel);
      if (place.kind == K::kValue) label->setMinimumWidth(32);
      control = label;
      break;
    }
    case K::kEdit:
    case K::kShortEdit: {
      auto* edit = new QLineEdit(parent);
      if (place.kind == K::kShortEdit) {
        // The limit also holds for text set by the page: Qt drops what goes beyond 8 characters.
        edit->setMaxLength(8);
        edit->setFixedWidth(64);
      }
      control = edit;
      break;
    }
    case K::kCombo:
      control = new QComboBox(parent);
      break;
    case K::kButton:
      control = new QPushButton(text, parent);
      break;
    case K::kSpin: {
      auto* spin = new QSpinBox(parent);
      spin->setRange(-1, 1);
      spin->setValue(0);
      spin->setFixedWidth(22);
      // The field beside it shows the value; the arrows only step it.
      QObject::connect(spin, &QSpinBox::valueChanged, spin, [spin](int value) {
        if (value == 0) return;
        QSignalBlocker quiet(spin);
        spin->setValue(0);
      });
      control = spin;
      break;
    }
    default:
      return nullptr;
  }
  if (place.id != 0) control->setObjectName(QStringLiteral("ctl%1").arg(place.id));
  return control;
}

}  // namespace

// Call it once per page, as a widget holds a single layout. The number is looked up before the
// layout is made, so an unknown dialog leaves the page untouched.
void BuildPageControls(QWidget* page, int dialog) {
  const auto found = Layouts().find(dialog);
  if (found == Layouts().end()) return;
  auto* pageLayout = new QVBoxLayout(page);
  QWidget* box = page;
  QVBoxLayout* boxLayout = pageLayout;
  QHBoxLayout* row = nullptr;
  // Uses the boxLayout current at the call, so a new box has to be set before its first row is
  // opened. addLayout takes ownership of the row.
  auto newRow = [&] {
    row = new QHBoxLayout;
    boxLayout->addLayout(row);
  };
  for (const ControlPlace& place : found->second) {
    switch (place.kind) {
      case K::kRow:
        newRow();
        break;
      // Each group hangs directly on the page, so groups do not nest. The first row is opened at
      // once, which is why entries such as the zoom radios of dialog 1900 need no kRow.
      case K::kGroup: {
        auto* group = new QGroupBox(QString::fromUtf8(place.text), page);
        pageLayout->addWidget(group);
        box = group;
        boxLayout = new QVBoxLayout(group);
        newRow();
        break;
      }
      case K::kEndGroup:
        box = page;
        boxLayout = pageLayout;
        // With no row set, the next control opens one below the group; the old pointer would put
        // it into the last row of the finished box.
        row = nullptr;
        break;
      case K::kStretch:
        if (row == nullptr) newRow();
        row->addStretch(1);
        break;
      default:
        if (row == nullptr) newRow();
        row->addWidget(MakeControl(place, box));
        break;
    }
  }
  // Takes up the spare height, so the controls stay at the top of the page.
  pageLayout->addStretch(1);
}

}  // namespace zelko_qt
