// The controls of each setup page dialog, laid out from a table per dialog: check boxes, radio
// buttons (in group boxes, one exclusive group each), sliders, fields, boxes and buttons, every
// one named after its identifier ("ctl1020") so that the page and the tests find it.
#pragma once

class QWidget;

namespace zelko_qt {

// Builds the controls of the page dialog (1016 General, 1900 Visual, 400 Reverb, 1000 Quick dir,
// 900 Archives, 800 File Association, 1500 SndProperties, 1400 WinWave, 1100 PlrMod, 100 Version,
// 4100 Credits, 4000 Download, 110 Thanks) into page; an unknown dialog stays empty.
void BuildPageControls(QWidget* page, int dialog);

}  // namespace zelko_qt
