/*
 * Behaves as a window that holds no design: LoadDesign gives a fatal result carrying
 * kOpenDesignFailed, lookups answer with null, zero or empty values, and the drawing and mouse
 * handlers return without effect. SetWindowPosition stores the position that WindowLeft and
 * WindowTop read back.
 */
#include "design/design_window.h"

// Keeps a reference, so the port must outlive the window.
DesignWindow::DesignWindow(PlayerPort& port) : port_(port) {}
DesignWindow::~DesignWindow() = default;
DesignResult DesignWindow::LoadDesign(const std::string&, int, int) {
  return DesignResult::Fatal(kOpenDesignFailed);
}
void DesignWindow::UnloadDesign() {}
// A default DesignResult is kOk with an empty message, so ok() holds for the caller.
DesignResult DesignWindow::SwitchDesign(const DesignList&, int, int) { return {}; }
void DesignWindow::FreeObjects() {}
std::vector<ForcedSetting> DesignWindow::ForcedSettings() const { return {}; }
void DesignWindow::SetWindowPosition(int left, int top) {
  left_ = left;
  top_ = top;
}
uint16_t DesignWindow::WindowPixel(int, int) const { return 0; }
bool DesignWindow::InWindowRegion(int, int) const { return false; }
const DESBUTTON* DesignWindow::Button(int) const { return nullptr; }
const DESOBJECT* DesignWindow::Object(int) const { return nullptr; }
ButtonBox DesignWindow::ButtonRect(int) const { return {}; }
bool DesignWindow::HitButton(int) { return false; }
int DesignWindow::ButtonUnderMouse() { return 0; }
int DesignWindow::MaskTest(int, int, int) const { return kMaskHole; }
// Stays at 1, the lower bound of a step, so a setting moved by it still advances.
int DesignWindow::SliderStep(int) const { return 1; }
void DesignWindow::MarkRedraw(int, bool) {}
void DesignWindow::MarkRedrawCommand(int32_t, bool) {}
void DesignWindow::UpdateButtons(bool, uint32_t, uint32_t) {}
void DesignWindow::SetPlayButtonState(int, bool) {}
void DesignWindow::DrawButton(int) {}
bool DesignWindow::PaintWindow(bool) { return false; }
void DesignWindow::OnButtonDown(MouseButton, bool, int, int) {}
void DesignWindow::OnButtonUp(MouseButton, int, int) {}
void DesignWindow::OnMouseMove(int, int) {}
void DesignWindow::DispatchButtonEvent() {}
void DesignWindow::TimerAutoRepeat() {}
bool DesignWindow::CursorOutside(int, int) const { return true; }
void DesignWindow::ReleaseMouseStates() {}
bool DesignWindow::SlideUpBar(bool) { return false; }
// The parentheses matter: braces would make a two-character string from 12 and ' '.
std::string NameField(const std::string&) { return std::string(12, ' '); }
