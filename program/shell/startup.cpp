// Start-up: the command line, the instance number, the engine, the installation check, the
// settings, the design check, the window and playback; and the release of it all at exit.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "command_line.h"
#include "debug_print.h"
#include "error_messages.h"
#include "instances.h"
#include "playback_rules.h"
#include "shell_impl.h"
#include "terminal_compile.h"
#include "window_zoom.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUninstallQuestion = "Are you sure to remove all ZelkoPlayer files ?";
constexpr const char* kUninstallCaption = "ZelkoPlayer Uninstall confirmation";
constexpr const char* kUninstallUnsupported = "This function is not supported in this version :-)";
constexpr const char* kClassRegisteringFailed = "Class registering failed";
constexpr const char* kWindowInitFailed = "Window initialization failed";
constexpr const char* kLastDesignCaption = "ZelkoPlayerError";

std::string OwnProgramPath() {
  std::error_code ec;
  fs::path path = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

// A file handed to another instance is opened there, from that instance's folder.
std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

// Read-only data: <prefix>/share/zelko beside <prefix>/bin, which is also where the build tree
// keeps it.
std::string DataDirectory(const std::string& programDirectory) {
  return (fs::path(programDirectory).parent_path() / "share" / "zelko").string();
}

}  // namespace

Shell::Impl::~Impl() {
  playback.reset();
  if (engine != nullptr) engine->Destroy();
}

int Shell::Impl::Fatal(const std::string& text) {
  MessageBoxRequest box;
  box.caption = kFatalTerminationCaption;
  box.text = text;
  box.icon = MessageIcon::kError;
  box.modality = MessageModality::kSystem;
  platform.ShowMessage(box);
  fatal = true;
  if (running) {
    running = false;
    platform.StopTimer();
    platform.Quit(1);
  }
  return 1;
}

std::optional<int> Shell::Impl::Start(const std::vector<std::string>& args,
                                      const std::string& path) {
  programPath = path.empty() ? OwnProgramPath() : path;
  programDirectory = fs::path(programPath).parent_path().string();
  store.programPath = programPath;

  CommandLine line = ParseCommandLine(args);
  if (line.kind == CommandLine::Kind::kCompileDesign)
    return hooks.compileDesign ? hooks.compileDesign(line.designSource)
                               : CompileOnTerminal(line.designSource, false, "zelko");
  if (line.kind == CommandLine::Kind::kUninstall) {
    MessageBoxRequest question{kUninstallCaption, kUninstallQuestion, MessageButtons::kYesNo,
                               MessageIcon::kQuestion, MessageModality::kApplication};
    if (platform.ShowMessage(question) == MessageAnswer::kYes) {
      platform.ShowMessage({programPath, kUninstallUnsupported, MessageButtons::kOk,
                            MessageIcon::kInformation, MessageModality::kApplication});
      return 0;
    }
    // No: an ordinary start without a file.
  }

  std::vector<std::string> survey = platform.SurveyInstances();
  instance = LowestFreeInstance(survey);
  if (instance < 0) return 0;  // ten instances run already
  className = InstanceClassName(instance);

  engine = qxCreateEngine();
  if (engine == nullptr) return Fatal(std::string(ErrorMessage(QX_ERR_NO_MEMORY)));
  DebugPrint("Init ......");

  if (!InstallationCheck()) return 1;
  if (SettingsError error = store.Load(instance); error != SETTINGS_OK)
    return Fatal(SettingsErrorMessage(error));

  bool withFile = !line.commandFile.empty();
  // A file no running instance took is played here, whatever this instance's number.
  bool keepFile = false;
  if (withFile) {
    std::string file = AbsolutePath(line.commandFile);
    keepFile = !HandOverFile(platform, survey, file);
    SetText(settings().musicPath, file);
    if (instance != 0 && !keepFile) return 0;
  }
  if (settings().multiIns || keepFile) {
    WakeInstances(platform, survey, settings().restoreInvAll != 0);
  } else if (instance != 0) {
    WakeInstances(platform, survey, settings().restoreInvAll != 0);
    return 0;
  }

  platform.SetProcessNiceness(ProcessNiceness(settings().priorityClass));
  if (!LoadStartDesign()) return 1;
  playback = std::make_unique<PlaybackControl>(engine, settings(), platform, *this);

  if (!platform.Listen(className)) {
    // A copy started at the same moment took the number first: that one is the running
    // instance, and this start is a second one.
    std::vector<std::string> now = platform.SurveyInstances();
    if (std::find(now.begin(), now.end(), className) == now.end())
      return Fatal(kClassRegisteringFailed);
    if (withFile)
      HandOverFile(platform, now, settings().musicPath);
    else
      WakeInstances(platform, now, settings().restoreInvAll != 0);
    return 0;
  }
  if (!platform.CreateMainWindow(kWindowTitle)) return Fatal(kWindowInitFailed);
  zoom = LoadZoom(store.Root(), instance);
  platform.SetWindowZoom(zoom);
  running = true;
  if (!SwitchDesign(currentDesign, settings().usedScheme)) return 1;
  StartPlayback(withFile);
  if (fatal) return 1;
  return std::nullopt;
}

bool Shell::Impl::InstallationCheck() {
  SettingsError error = SETTINGS_OK;
  if (IsInstalledVersion(kVersionWord, &error)) return true;
  if (error != SETTINGS_OK) return Fatal(SettingsErrorMessage(error)), false;
  // The first start of this version: the old settings go, every default is written, the first
  // design is chosen.
  if ((error = MarkInstalledVersion(kVersionWord)) != SETTINGS_OK ||
      (error = store.Load(instance)) != SETTINGS_OK)
    return Fatal(SettingsErrorMessage(error)), false;
  DesignResult found = FindDesigns(designs, DesignFolders(DataDirectory(programDirectory), ""));
  if (found.fatal()) return Fatal(found.message), false;
  if (!designs.designs.empty()) SetText(settings().designPath, designs.designs[0].fileName);
  settings().usedScheme = 0;
  if ((error = store.Save(instance)) != SETTINGS_OK)
    return Fatal(SettingsErrorMessage(error)), false;
  if (hooks.openGeneralSetup) hooks.openGeneralSetup(0);
  return true;
}

bool Shell::Impl::LoadStartDesign() {
  DesignResult found = FindDesigns(designs, DesignFolders(DataDirectory(programDirectory), ""));
  if (found.fatal()) return Fatal(found.message), false;
  DesignChoice choice = ChooseStartDesign(designs, settings().designPath, settings().usedScheme);
  if (choice.lastMissing) {
    platform.ShowMessage({kLastDesignCaption, kLastDesignMissing, MessageButtons::kOk,
                          MessageIcon::kNone, MessageModality::kApplication});
    if (!designs.designs.empty()) SetText(settings().designPath, designs.designs[0].fileName);
  }
  currentDesign = choice.design;
  settings().usedScheme = static_cast<uint8_t>(choice.scheme);
  design.SetWindowPosition(settings().pos.x, settings().pos.y);
  return true;
}

void Shell::Impl::StartPlayback(bool withCommandFile) {
  if (withCommandFile) {
    settings().playlistIndex = -1;
    playback->Play();
  } else if (settings().playing) {
    // The playlist file is not among the stored settings: a stored index has nothing to index.
    settings().playlistIndex = -1;
    playback->Play();
  } else {
    settings().playlistIndex = -1;
  }
  RedrawAll();
}

int Shell::Impl::Finish() {
  if (fatal) return 1;
  if (playback) {
    playback->Stop();
    playback->Unload();
  }
  if (design.SavesWindowPosition()) settings().pos = {design.WindowLeft(), design.WindowTop()};
  if (SettingsError error = store.Save(instance); error != SETTINGS_OK)
    return Fatal(SettingsErrorMessage(error));
  playback.reset();
  if (engine != nullptr) engine->Destroy();
  engine = nullptr;
  return 0;
}
