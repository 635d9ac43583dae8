#include "shell.h"

struct Shell::Impl {
  explicit Impl(ShellPlatform& p) : platform(p) {}
  ShellPlatform& platform;
};

Shell::Shell(ShellPlatform& platform) : impl_(std::make_unique<Impl>(platform)) {}
Shell::~Shell() = default;

std::optional<int> Shell::Start(const std::vector<std::string>&, const std::string&) { return 0; }
int Shell::Finish() { return 0; }
void Shell::OnMouseMove(int, int) {}
void Shell::OnButtonDown(MouseButton, int, int, bool) {}
void Shell::OnButtonUp(MouseButton, int, int) {}
void Shell::OnKey(int, unsigned) {}
void Shell::OnMenu(int) {}
void Shell::OnTimer() {}
void Shell::OnTray(int, TrayMouse) {}
void Shell::OnReceived(char, const std::string&) {}
void Shell::OnPosted(PostedMessage) {}
void Shell::OnEndOfModule() {}
void Shell::OnFocusChanged(bool, bool) {}
void Shell::OnCloseRequest() {}
void Shell::OnMinimizeRequest() {}
void Shell::OnRestoreRequest() {}
void Shell::OnSignalExit() {}
void Shell::OnWindowMoved(int, int) {}
bool Shell::Paint() { return false; }
ShellWindowBuffer Shell::WindowBuffer() const { return {}; }
bool Shell::Playing() const { return false; }
void Shell::Execute(int, int) {}
