/*
 * Registers the player with a Linux desktop by writing per-user files and running the desktop's
 * own tools. RegisterWithDesktop turns the association table into wanted and released types, then
 * updates the MIME package, the launcher and the default applications. AddStartMenuItem writes the
 * same launcher file, so each of the two first reads it with ReadEntry and carries over the part
 * that belongs to the other: the types or the launcher mark. AddDesktopIcon writes a separate copy
 * into the desktop folder. Files go through WriteFile and tools through RunTool.
 */
#include "setup/desktop_registration.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct TypeOfExtension {
  const char* extension;
  const char* type;
};
// The types shared-mime-info has are used as they are; m15 joins audio/x-mod where an older
// database lacks it.
constexpr TypeOfExtension kTypes[] = {
    {"669", "audio/x-mod"},
    {"far", "audio/x-far"},
    {"fnk", "audio/x-fnk"},
    {"it", "audio/x-it"},
    {"m15", "audio/x-mod"},
    {"mdl", "audio/x-mdl"},
    {"med", "audio/x-mod"},
    {"mod", "audio/x-mod"},
    {"mtm", "audio/x-mod"},
    {"nst", "audio/x-nst"},
    {"zm", "audio/x-zm"},
    {"qxd", "text/x-zelko-design-source"},
    {"qxp", "application/x-zelko-playlist"},
    {"s3m", "audio/x-s3m"},
    {"stm", "audio/x-stm"},
    {"ult", "audio/x-mod"},
    {"xm", "audio/x-xm"},
};

// DesktopEntryText writes this line and ReadEntry compares whole lines with it. If the text
// changes, launchers already on disk lose their mark, and clearing the last type would then delete
// the Start menu item.
constexpr char kLauncherMark[] = "X-Zelko-Launcher=true";
constexpr char kMimeTypeKey[] = "MimeType=";

// An unset and an empty HOME are treated alike, so the folders built on it still come out as
// absolute paths.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != '\0' ? home : "/";
}

std::string FolderFromEnvironment(const char* name, const char* fallbackBelowHome) {
  const char* value = std::getenv(name);
  // The base directory specification ignores relative paths.
  if (value != nullptr && value[0] == '/') return value;
  return (fs::path(HomeFolder()) / fallbackBelowHome).string();
}

// A missing or unreadable file gives an empty string; exists is what tells it from a file that is
// really empty.
std::string ReadFile(const fs::path& path, bool* exists = nullptr) {
  std::ifstream in(path, std::ios::binary);
  if (exists != nullptr) *exists = static_cast<bool>(in);
  if (!in) return {};
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes beside the file and renames it over, so that a reader never sees half a file.
bool WriteFile(const fs::path& path, const std::string& text, bool executable = false) {
  // The error is not looked at here: if the folder could not be made, opening the temporary file
  // fails just below.
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  // The temporary file sits in the target's own folder because a rename cannot cross file systems.
  const fs::path temporary = path.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    // Closing flushes the buffer, so a full disk may show up only now. The stream is tested again
    // afterwards, before the old file is replaced.
    out.close();
    if (!out) {
      fs::remove(temporary, error);
      return false;
    }
  }
  // The execute bits are added before the rename, so the file does not appear under its final name
  // without them.
  if (executable)
    fs::permissions(temporary,
                    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, error);
  fs::rename(temporary, path, error);
  if (!error) return true;
  fs::remove(temporary, error);
  return false;
}

// Empty items are dropped, so the closing semicolon adds nothing: "a;;b;" gives "a" and "b".
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> items;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ';');)
    if (!item.empty()) items.push_back(item);
  return items;
}

// What an existing launcher says: its types and whether it is the Start menu item.
struct EntryState {
  bool exists = false;
  bool launcher = false;
  std::vector<std::string> types;
};

// A missing file gives the default state: not existing, not a launcher, no types. Lines are
// matched from their first character and sections are not told apart; a later MimeType= line
// replaces the types of an earlier one.
EntryState ReadEntry(const fs::path& path) {
  EntryState state;
  const std::string text = ReadFile(path, &state.exists);
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line == kLauncherMark) state.launcher = true;
    if (line.rfind(kMimeTypeKey, 0) == 0)
      state.types = SplitList(line.substr(strlen(kMimeTypeKey)));
  }
  return state;
}

// Takes the launcher out of the given types' lines of mimeapps.list (default and added
// associations); another program's entries stay. False only when the file could not be written.
bool GiveBackTypes(const fs::path& mimeapps, const std::vector<std::string>& types) {
  bool exists = false;
  const std::string text = ReadFile(mimeapps, &exists);
  // With no file or no types there is nothing to take out, which counts as success.
  if (!exists || types.empty()) return true;
  std::stringstream in(text);
  std::string result;
  bool changed = false;
  bool ours = false;  // in a section that names applications for types
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '[')
      ours = line == "[Default Applications]" || line == "[Added Associations]";
    const size_t equals = line.find('=');
    // Lines outside the two sections, comments, headers, blank lines and types that are not being
    // released are copied as they stand.
    if (!ours || line.empty() || line[0] == '[' || line[0] == '#' || equals == std::string::npos ||
        std::find(types.begin(), types.end(), line.substr(0, equals)) == types.end()) {
      result += line + "\n";
      continue;
    }
    std::vector<std::string> apps = SplitList(line.substr(equals + 1));
    const size_t before = apps.size();
    std::erase(apps, std::string(kDesktopEntryName));
    // A line that does not name the launcher is kept in its original form instead of being rebuilt
    // from its items.
    if (apps.size() == before) {
      result += line + "\n";
      continue;
    }
    changed = true;
    // Without an application left, the whole line goes. Otherwise the rest keep their order:
    // "audio/x-it=net.korvid.Zelko.desktop;other.desktop;" becomes "audio/x-it=other.desktop;".
    if (apps.empty()) continue;
    std::string kept = line.substr(0, equals + 1);
    for (const std::string& app : apps) kept += app + ";";
    result += kept + "\n";
  }
  // The file is rewritten only if an entry was really removed.
  return !changed || WriteFile(mimeapps, result);
}

// Quotes the program for Exec= (the desktop entry's quoting, then its string escapes).
std::string ExecProgram(const std::string& programPath) {
  // A control character such as a line feed would end the Exec= line early, so a path holding one
  // gets the same plain program name as an empty path.
  if (programPath.empty() || std::any_of(programPath.begin(), programPath.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
      }))
    return "zelko";
  std::string quoted = "\"";
  for (char c : programPath) {
    // Two layers are undone by the reader, first the string escapes and then the quoting, so one
    // escaping backslash is written as two: /opt/a$b becomes "/opt/a\\$b".
    if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
    // Three backslashes plus the character itself make four, which the two layers reduce to one
    // again.
    if (c == '\\') quoted += "\\\\\\";
    // A single % would start a field code such as %f, so it is doubled.
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

bool Succeeded(const std::vector<std::string>& args) {
  return RunTool(args) == 0;
}

}  // namespace

DesktopFolders UserDesktopFolders() {
  return {FolderFromEnvironment("XDG_DATA_HOME", ".local/share"),
          FolderFromEnvironment("XDG_CONFIG_HOME", ".config")};
}

// The comparison is case-sensitive. An extension without an entry gives an empty string, which
// MimeTypesOf leaves out.
std::string MimeTypeOf(const ASSOCIATION& row) {
  for (const TypeOfExtension& entry : kTypes)
    if (std::strcmp(entry.extension, row.extension) == 0) return entry.type;
  return {};
}

std::vector<std::string> MimeTypesOf(const AssociationTable& table, bool checkedOnly) {
  std::vector<std::string> types;
  for (const ASSOCIATION& row : table) {
    if (checkedOnly && !row.associate) continue;
    std::string type = MimeTypeOf(row);
    if (!type.empty() && std::find(types.begin(), types.end(), type) == types.end())
      types.push_back(type);
  }
  return types;
}

// The type names must match those in kTypes, since the launcher lists types by these names. The
// audio/x-mod element only adds a file pattern to a type, and the design source is declared a kind
// of plain text, so that programs for plain text can open it too.
std::string MimePackageText() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- The file types of the Zelko player that the shared MIME database lacks. -->
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="audio/x-far">
    <comment>Farandole Composer module</comment>
    <glob pattern="*.far"/>
  </mime-type>
  <mime-type type="audio/x-fnk">
    <comment>FunkTracker module</comment>
    <glob pattern="*.fnk"/>
  </mime-type>
  <mime-type type="audio/x-mdl">
    <comment>DigiTrakker module</comment>
    <glob pattern="*.mdl"/>
  </mime-type>
  <mime-type type="audio/x-nst">
    <comment>NoiseTracker module</comment>
    <glob pattern="*.nst"/>
  </mime-type>
  <mime-type type="audio/x-zm">
    <comment>Zelko Player module</comment>
    <glob pattern="*.zm"/>
  </mime-type>
  <mime-type type="audio/x-mod">
    <glob pattern="*.m15"/>
  </mime-type>
  <mime-type type="application/x-zelko-playlist">
    <comment>Zelko Player playlist</comment>
    <glob pattern="*.qxp"/>
  </mime-type>
  <mime-type type="text/x-zelko-design-source">
    <comment>Zelko Player design source</comment>
    <sub-class-of type="text/plain"/>
    <glob pattern="*.qxd"/>
  </mime-type>
</mime-info>
)";
}

std::string DesktopEntryText(const std::string& programPath, const std::vector<std::string>& types,
                             bool launcher) {
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Version=1.0\n"
      "Name=Zelko Player\n"
      "GenericName=Module Player\n"
      "Comment=Plays tracker music modules in a skinned window\n"
      "Exec=" +
      ExecProgram(programPath) +
      " %f\n"
      "Icon=zelko\n"
      "Terminal=false\n"
      "Categories=AudioVideo;Audio;Player;\n"
      "Keywords=tracker;module;mod;xm;it;s3m;\n";
  // Without types the MimeType= line is left out altogether. Otherwise each type ends in a
  // semicolon, the form SplitList takes apart again: "MimeType=audio/x-it;audio/x-mod;".
  if (!types.empty()) {
    text += kMimeTypeKey;
    for (const std::string& type : types) text += type + ";";
    text += "\n";
  }
  if (launcher) text += std::string(kLauncherMark) + "\n";
  return text;
}

int RunTool(const std::vector<std::string>& args, std::string* output) {
  if (args.empty()) return -1;
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which stay alive for the whole call. The cast only
  // meets the parameter type of posix_spawnp, which does not change the strings.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int pipeEnds[2] = {-1, -1};
  // O_CLOEXEC closes both pipe ends in the started program, while the copy that dup2 makes as
  // descriptor 1 stays open.
  if (output != nullptr && pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output != nullptr)
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output != nullptr) {
    // The parent must give up its write end before reading; while it is open, read would never
    // report the end of the output.
    close(pipeEnds[1]);
    if (spawned == 0) {
      char buffer[4096];
      // The pipe is drained before waitpid, because a child with more output than the pipe holds
      // would block and never exit.
      for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
          if (errno == EINTR) continue;
          break;
        }
        output->append(buffer, static_cast<size_t>(n));
      }
    }
    close(pipeEnds[0]);
  }
  if (spawned != 0) return -1;
  int status = 0;
  // A signal may interrupt the wait, which is then repeated; giving up would leave the ended child
  // uncollected.
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // A child ended by a signal has no exit status and also counts as -1.
  if (!WIFEXITED(status)) return -1;
  // posix_spawnp reports a program missing from the PATH as exit status 127 of the child.
  return WEXITSTATUS(status);
}

bool RegisterWithDesktop(const AssociationTable& table, const std::string& programPath,
                         const DesktopFolders& folders) {
  const fs::path applications = fs::path(folders.dataHome) / "applications";
  const fs::path mime = fs::path(folders.dataHome) / "mime";
  const fs::path package = mime / "packages" / kMimePackageName;
  const fs::path entry = applications / kDesktopEntryName;
  const std::vector<std::string> wanted = MimeTypesOf(table, true);
  std::vector<std::string> released;
  // A type is released only if none of its rows is checked: with mod checked and mtm cleared,
  // audio/x-mod stays wanted.
  for (const std::string& type : MimeTypesOf(table, false))
    if (std::find(wanted.begin(), wanted.end(), type) == wanted.end()) released.push_back(type);

  bool ok = true;
  // Read before anything is written, since the launcher mark and the old types come from the file
  // that is replaced or removed below.
  const EntryState before = ReadEntry(entry);
  if (!wanted.empty()) {
    // The &= operator does not short-circuit, so each later step still runs after a failure and
    // the result only remembers it. The package comes before the launcher so that the types are
    // declared when the launcher names them.
    ok &= WriteFile(package, MimePackageText());
    ok &= Succeeded({"update-mime-database", mime.string()});
    ok &= WriteFile(entry, DesktopEntryText(programPath, wanted, before.launcher));
    ok &= Succeeded({"update-desktop-database", applications.string()});
  } else {
    std::error_code error;
    // remove returns true only if the package was there, so the database is not rebuilt for
    // nothing.
    if (fs::remove(package, error)) ok &= Succeeded({"update-mime-database", mime.string()});
    // A launcher without types is left untouched. One with types loses them if it is the Start
    // menu item, and is deleted otherwise.
    if (before.exists && !before.types.empty()) {
      if (before.launcher)
        ok &= WriteFile(entry, DesktopEntryText(programPath, {}, true));
      else
        fs::remove(entry, error);
      ok &= Succeeded({"update-desktop-database", applications.string()});
    }
  }
  // Released types are taken out of the list first. The defaults are set last, when the launcher
  // they refer to has been written.
  ok &= GiveBackTypes(fs::path(folders.configHome) / "mimeapps.list", released);
  for (const std::string& type : wanted)
    ok &= Succeeded({"xdg-mime", "default", kDesktopEntryName, type});
  return ok;
}

bool AddStartMenuItem(const std::string& programPath, const DesktopFolders& folders,
                      std::string* where) {
  const fs::path applications = fs::path(folders.dataHome) / "applications";
  const fs::path entry = applications / kDesktopEntryName;
  const EntryState before = ReadEntry(entry);
  // Set before the write, so the caller can name the file even when writing it fails.
  if (where != nullptr) *where = entry.string();
  // The types already in the launcher are written back; without them this button would undo the
  // file associations.
  if (!WriteFile(entry, DesktopEntryText(programPath, before.types, true))) return false;
  RunTool({"update-desktop-database", applications.string()});  // only a cache
  return true;
}

bool AddDesktopIcon(const std::string& programPath, const DesktopFolders& folders,
                    std::string* where) {
  std::string desktop;
  if (RunTool({"xdg-user-dir", "DESKTOP"}, &desktop) != 0) return false;
  while (!desktop.empty() && (desktop.back() == '\n' || desktop.back() == '\r')) desktop.pop_back();
  // The tool's output is used as a folder only if it is an absolute path once the line end is cut
  // off.
  if (desktop.empty() || desktop[0] != '/') return false;
  const fs::path icon = fs::path(desktop) / kDesktopEntryName;
  if (where != nullptr) *where = icon.string();
  // The icon takes its types from the launcher in the applications folder, and none if there is no
  // such file. It is not marked as the Start menu item, as only the installed launcher needs that
  // mark.
  const EntryState installed =
      ReadEntry(fs::path(folders.dataHome) / "applications" / kDesktopEntryName);
  if (!WriteFile(icon, DesktopEntryText(programPath, installed.types, false), true)) return false;
  // GNOME's desktop starts a launcher only once it is marked trusted; elsewhere gio may be
  // missing or refuse, which does no harm.
  RunTool({"gio", "set", icon.string(), "metadata::trusted", "true"});
  return true;
}
