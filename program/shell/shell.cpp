// The shell's entry points: the platform's events, forwarded to start-up, the commands, the
// design's mouse handling and playback control.
#include "shell.h"

#include "key_map.h"
#include "shell_impl.h"

Shell::Shell(ShellPlatform& platform) : impl_(std::make_unique<Impl>(platform)) {}
// unique_ptr can delete Impl only where its full definition is visible, so the destructor belongs
// in this file.
Shell::~Shell() = default;

std::optional<int> Shell::Start(const std::vector<std::string>& args,
                                const std::string& programPath) {
  return impl_->Start(args, programPath);
}

int Shell::Finish() {
  return impl_->Finish();
}

void Shell::OnMouseMove(int x, int y) {
  if (impl_->running) impl_->design.OnMouseMove(x, y);
}

void Shell::OnButtonDown(MouseButton button, int x, int y, bool doubleClick) {
  if (impl_->running) impl_->design.OnButtonDown(button, doubleClick, x, y);
}

void Shell::OnButtonUp(MouseButton button, int x, int y) {
  if (impl_->running) impl_->design.OnButtonUp(button, x, y);
}

void Shell::OnKey(int character, unsigned modifiers) {
  if (std::optional<int> command = CommandForKey(KeyCode(character, modifiers)))
    impl_->Execute(*command, -1);
}

void Shell::OnMenu(int id) {
  if (impl_->running) impl_->MenuCommand(id);
}

void Shell::OnTimer() {
  impl_->OnTimer();
}

void Shell::OnTray(int iconId, TrayMouse mouse) {
  if (std::optional<int> command = CommandForTray(iconId, mouse)) impl_->Execute(*command, -1);
}

void Shell::OnReceived(char kind, const std::string& path) {
  if (!impl_->running) return;
  // 'P' hands over a file path and 'R' asks for a restore, which does not use path; another kind
  // returns before the redraw.
  if (kind == 'P')
    impl_->ReceiveFile(path);
  else if (kind == 'R')
    impl_->Execute(PC_RESTORE, -1);
  else
    return;
  impl_->RedrawAll();
}

void Shell::OnPosted(PostedMessage message) {
  // Messages that arrive while the shell is not running or has no playback are dropped; the code
  // below dereferences playback.
  if (!impl_->running || impl_->playback == nullptr) return;
  if (message == PostedMessage::kEndOfModule) {
    impl_->EndOfModule();
    return;
  }
  impl_->playback->ApplyDisplayRequests();
  impl_->platform.Repaint(false);
}

// Goes the same way as the posted message, so the same checks for running and playback apply.
void Shell::OnEndOfModule() {
  OnPosted(PostedMessage::kEndOfModule);
}

void Shell::OnFocusChanged(bool focused, bool foreground) {
  // Recorded even while the shell is not running, so the state is current once it is; the design
  // is touched only while running.
  impl_->focus = focused;
  impl_->foreground = foreground;
  if (!impl_->running) return;
  if (!focused) impl_->design.ReleaseMouseStates();
  impl_->design.UpdateButtons(true, BT_REDRAWFOCUS, 0);
}

void Shell::OnCloseRequest() {
  impl_->Execute(PC_EXIT, -1);
}
void Shell::OnMinimizeRequest() {
  impl_->Execute(PC_MINIMIZE, -1);
}
void Shell::OnRestoreRequest() {
  impl_->Execute(PC_RESTORE, -1);
}
void Shell::OnSignalExit() {
  impl_->Execute(PC_EXIT, -1);
}

// Takes the new position into both the design and the settings. With SO_UPBAR set neither changes
// here, so pos keeps the value it had.
void Shell::OnWindowMoved(int x, int y) {
  if (!impl_->running) return;
  if (impl_->design.SchemeOptions() & SO_UPBAR) return;  // the slide places it, not the user
  impl_->design.SetWindowPosition(x, y);
  impl_->settings().pos = {x, y};
}

bool Shell::Paint() {
  return impl_->running && impl_->design.PaintWindow(impl_->minimized);
}

ShellWindowBuffer Shell::WindowBuffer() const {
  const DesignWindow& design = impl_->design;
  std::span<const uint16_t> pixels = design.WindowBuffer();
  // Without pixels the caller gets a default-made buffer. Otherwise the pointer goes into the
  // pixels the span views, without a copy, and must not be used after they are gone.
  if (pixels.empty()) return {};
  return {pixels.data(), design.Width(), design.Height(), design.Width()};
}

bool Shell::Playing() const {
  return impl_->playback != nullptr && impl_->playback->Playing();
}

void Shell::Execute(int command, int parameter) {
  impl_->Execute(command, parameter);
}

ShellHooks& Shell::Hooks() {
  return impl_->hooks;
}

// Gathers pointers and callbacks for changing the shell in place. The callbacks refer to the Impl,
// so they must not be called after the Shell is gone. Those that use playback test it when called,
// not when made, since it may have come or gone in between.
ShellSetupAccess Shell::SetupAccess() {
  Impl& shell = *impl_;
  ShellSetupAccess access;
  access.settings = &shell.settings();
  if (shell.playback) {
    access.deviceIndex = shell.playback->deviceIndex;
    // The mask keeps the subscript in 0..15: an index of 18 would give 2.
    access.deviceOptions = &shell.playback->deviceOptions[access.deviceIndex & 15];
  }
  access.engine = shell.engine;
  access.programPath = shell.programPath;
  access.windowUp = shell.running;
  access.applyPriorities = [&shell] {
    if (shell.playback) shell.playback->ApplyPriorities();
  };
  access.applyDisplayMode = [&shell] { shell.ApplyDisplayMode(); };
  // Expects the new volume to be in the settings already. Without playback it still marks the
  // PC_SETVOL redraw.
  access.applyVolume = [&shell] {
    if (shell.playback) shell.playback->ChangeVolume(shell.settings().volume);
    shell.design.MarkRedrawCommand(PC_SETVOL, true);
  };
  access.zoom = shell.zoom;
  access.applyZoom = [&shell](uint8_t zoom) { shell.SetZoom(zoom); };
  return access;
}

const DesignList& Shell::Designs() const {
  return impl_->designs;
}

int Shell::CurrentDesign() const {
  return impl_->currentDesign;
}

int Shell::CurrentScheme() const {
  return impl_->store.values.usedScheme;
}

bool Shell::SwitchDesign(int design, int scheme) {
  return impl_->SwitchDesign(design, scheme);
}
