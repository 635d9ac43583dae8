/*
 * Turns a text design source into a single archive holding the pictures, a table of objects and a
 * table of button records. CompileDesign runs one Compilation, whose steps form a chain: each
 * returns false after reporting its message, and the rest are then skipped. The order matters,
 * since the description supplies the output and scheme names, and loading an object defines its
 * name as a number for the schemes that follow. The steps share one parser, which reads from the
 * section selected last. Button records of the schemes gather in memory and are written near the
 * end, while the view shows progress and can cancel between steps.
 */
#include "design/design_compiler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "design/design_records.h"
#include "design/dwt.h"
#include "design/source_parser.h"

namespace {

namespace fs = std::filesystem;

// Fits refuses a text above its limit with a message instead of cutting it.
constexpr size_t kMaxDesignName = 271;
constexpr size_t kMaxAuthor = 255;
constexpr size_t kMaxSchemeName = 259;
constexpr size_t kMaxObjectName = 255;
constexpr size_t kMaxPicturePath = 259;
constexpr size_t kMaxOutputName = 255;  // ".des" is appended
constexpr size_t kMaxHeaderComment = 2055;
constexpr size_t kMaxMemberName = 20;
// Name, path, step, frame width, frame height and options.
constexpr int kPartsPerObject = 6;
// Object, x, y, w, h, command, flags and type.
constexpr int kPartsPerButton = 8;

constexpr const char* kFormatNotice =
    "Format 1: DWT archive of BMP pictures, Objects.dat, Buttons.dat";

// Design sources are written with either separator; a relative path starts in the source's folder.
std::string LocalPath(std::string path, const fs::path& base) {
  // Done before the path is built, since a backslash is an ordinary character in a POSIX path and
  // would not separate folders.
  std::replace(path.begin(), path.end(), '\\', '/');
  fs::path p(path);
  return p.is_absolute() ? p.string() : (base / p).string();
}

// Takes both separators, as it gets the path as written in the source. A path ending in one gives
// an empty name, which AddObjects refuses.
std::string AfterLastSeparator(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads as many bytes as fstat reports, in a loop because read may deliver fewer at a time. An
// empty file succeeds with empty text; a file that ends early fails.
bool ReadWholeFile(int fd, std::string& text) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  text.assign(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = read(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The trailer of a scheme lies in the same table as its buttons, so its bytes are copied into a
// button record. SCHEMEEND must therefore be no smaller than DESBUTTON.
DESBUTTON AsRecord(const SCHEMEEND& end) {
  DESBUTTON record;
  std::memcpy(&record, &end, sizeof(record));
  return record;
}

// State of one run. It owns the archive handle and is not copied, because two owners would close
// the same archive.
class Compilation {
 public:
  Compilation(const std::string& sourcePath, DesignCompilerView& view)
      : sourcePath_(sourcePath), base_(fs::path(sourcePath).parent_path()), view_(view) {}
  Compilation(const Compilation&) = delete;
  Compilation& operator=(const Compilation&) = delete;
  // Closes the archive when a step has failed midway; after Finish the handle is no longer held
  // here.
  ~Compilation() { dwtClose(archive_); }

  DesignCompileResult Run() {
    view_.ShowField(CompilerField::kSourcePath, sourcePath_);
    if (ReadSource() && ReadDescription() && CreateArchive() && AddObjects() && CompileSchemes() &&
        AddButtons() && Finish()) {
      result_.ok = true;
      Status(kCompiledStatus);
    }
    return result_;
  }

 private:
  void Status(const std::string& line) {
    result_.message = line;
    view_.ShowStatus(line);
  }
  // Returns false so that a step can report and give up in one statement.
  bool Stop(const std::string& message) {
    Status(message);
    return false;
  }
  bool Check(int parseCode) { return parseCode == PARSE_OK || Stop(ParseMessage(parseCode)); }
  bool ArchiveFailed() { return Stop(dwtErrorMessage(dwtGetLastError())); }
  // Counts bytes, not characters, and quotes the first 40 of a text that is too long.
  bool Fits(const std::string& text, size_t limit) {
    return text.size() <= limit ||
           Stop("Text too long (max." + std::to_string(limit) + " char): " + text.substr(0, 40));
  }
  // Cancelling takes effect only at these calls, which is why the loops over objects and buttons
  // contain one.
  bool Step(int milliseconds) {
    view_.Pause(milliseconds);
    return !view_.CancelRequested() || Stop("Compilation cancelled");
  }
  // Every record leaves room for the trailer of the scheme being compiled.
  bool Append(const DESBUTTON& record, bool trailer) {
    // A button is refused when it would take the last slot. If the limit were 100, a button would
    // be refused at 99 records, while the trailer would still fit.
    if (records_.size() + (trailer ? 0 : 1) >= kMaxButtonRecords)
      return Stop("Too many buttons (max." + std::to_string(kMaxButtonRecords) + " records)");
    records_.push_back(record);
    return true;
  }

  bool ReadSource() {
    int fd = open(sourcePath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Stop("Error openning source");
    Status("Compiling ZelkoPlayer design source");
    std::string text;
    bool read = ReadWholeFile(fd, text);
    close(fd);
    if (!read) return Stop("Error reading source");
    parser_.SetText(std::move(text));
    return true;
  }

  bool ReadDescription() {
    if (!Check(parser_.selectSection("Description"))) return false;
    if (!Check(parser_.getValue("Name", name_, false)) || !Fits(name_, kMaxDesignName))
      return false;
    view_.ShowField(CompilerField::kName, name_);
    if (!Check(parser_.getValue("Author", author_, false)) || !Fits(author_, kMaxAuthor))
      return false;
    view_.ShowField(CompilerField::kAuthor, "(c) " + author_);
    for (int k = 0; k < static_cast<int>(kMaxDesignSchemes); ++k) {
      std::string scheme;
      int code = parser_.getPart("SchemeNames", scheme, false, k);
      // The end of the list is the normal way out; a missing key or a bad part stops the run.
      // Names beyond kMaxDesignSchemes are not read.
      if (code == PARSE_NO_PART) break;
      if (!Check(code) || !Fits(scheme, kMaxSchemeName)) return false;
      schemeNames_.push_back(scheme);
    }
    result_.schemes = static_cast<int>(schemeNames_.size());
    view_.ShowField(CompilerField::kSchemes, std::to_string(schemeNames_.size()));
    return Check(parser_.getValue("Filename", outputName_, false)) &&
           Fits(outputName_, kMaxOutputName);
  }

  std::string HeaderComment() const {
    std::string schemes;
    for (const std::string& scheme : schemeNames_) schemes += (schemes.empty() ? "" : ",") + scheme;
    return "ZelkoPlayer design file\r\nAuthor:" + author_ + "\r\nName:" + name_ +
           "\r\nSchemes:" + schemes + "\r\n" + kFormatNotice + "\r\n";
  }

  bool CreateArchive() {
    Status("Creating DWT Library");
    result_.outputPath = LocalPath(outputName_ + ".des", base_);
    std::string comment = HeaderComment();
    // Checked before an existing file is removed, so a comment that is too long does not cost the
    // user the old design.
    if (comment.size() > kMaxHeaderComment) return Stop(dwtErrorMessage(DWT_COMMENT_TOO_LONG));
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is missing also counts as an
    // existing file.
    if (fs::exists(fs::symlink_status(result_.outputPath, ec)) &&
        view_.ConfirmOverwrite(result_.outputPath)) {
      fs::remove(result_.outputPath, ec);  // a file that stays makes the creation fail below
    }
    if (!dwtCreate(result_.outputPath.c_str())) return ArchiveFailed();
    // Set as soon as the file exists, so the caller can tell that a run failing later has left one
    // behind.
    result_.outputCreated = true;
    archive_ = dwtOpen(result_.outputPath.c_str(), kDwtModeWrite);
    if (archive_ == nullptr) return ArchiveFailed();
    return dwtSetComment(archive_, comment.c_str()) || ArchiveFailed();
  }

  bool AddObjects() {
    // The built-in names must be defined before the numbers below are parsed, because the source
    // may use them there.
    if (!Check(parser_.defineBuiltins()) || !Check(parser_.selectSection("Objects"))) return false;
    Status("Adding objects to Design file");
    for (int k = 0;; ++k) {
      std::string name;
      // Object k starts at part 6 * k: for k = 2 the name is part 12, the path 13 and the numbers
      // 14 to 17. The list may end only before a name; a missing later part is an error.
      int code = parser_.getPart("Load", name, false, kPartsPerObject * k);
      if (code == PARSE_NO_PART) break;
      if (!Check(code) || !Fits(name, kMaxObjectName)) return false;
      if (objects_.size() == kMaxDesignObjects)
        return Stop("Too many objects (max." + std::to_string(kMaxDesignObjects) + ")");
      // From here on the name stands for the object's index, the same as its place in Objects.dat,
      // so schemes can refer to it by name.
      if (!Check(parser_.defineName(name, static_cast<uint32_t>(k)))) return false;
      std::string path;
      if (!Check(parser_.getPart("Load", path, true, kPartsPerObject * k + 1))) return false;
      uint32_t numbers[4];
      for (int j = 0; j < 4; ++j)
        if (!Check(parser_.parseValue("Load", numbers[j], kPartsPerObject * k + 2 + j)))
          return false;

      std::string fileName = AfterLastSeparator(path);
      if (path.empty() || fileName.empty()) return Stop(dwtErrorMessage(DWT_SOURCE_OPEN_ERROR));
      if (!Fits(path, kMaxPicturePath)) return false;
      if (fileName.size() > kMaxMemberName) return Stop(dwtErrorMessage(DWT_LONG_NAME));
      // Zeroed first, so the bytes after a short name are zero in the file.
      DESOBJECT object{};
      std::memcpy(object.name, fileName.data(), fileName.size());
      object.step = static_cast<int32_t>(numbers[0]);
      object.frameWidth = static_cast<int32_t>(numbers[1]);
      object.frameHeight = static_cast<int32_t>(numbers[2]);
      object.options = numbers[3];
      if (!dwtAddFile(archive_, LocalPath(path, base_).c_str())) return ArchiveFailed();
      objects_.push_back(object);
      result_.objects = static_cast<int>(objects_.size());
      view_.ShowField(CompilerField::kTotalObjects, std::to_string(k + 1));
      if (!Step(50)) return false;
    }
    Status("Adding objects datas to Design file");
    if (!Step(250)) return false;
    // The records are written as they lie in memory, so a change to DESOBJECT changes the file
    // format.
    return dwtAddData(archive_, "Objects.dat", objects_.data(),
                      static_cast<uint32_t>(objects_.size() * sizeof(DESOBJECT))) ||
           ArchiveFailed();
  }

  bool CompileSchemes() {
    for (size_t s = 0; s < schemeNames_.size(); ++s)
      if (!CompileScheme(s)) return false;
    return true;
  }

  // Appends one scheme to records_: a blank record, the parent's buttons if there is a parent, its
  // own buttons, and the trailer.
  bool CompileScheme(size_t s) {
    const std::string section = "Scheme_" + schemeNames_[s];
    view_.ShowField(CompilerField::kScheme, schemeNames_[s]);
    if (!Check(parser_.selectSection(section))) return false;
    Status("Allocating scheme datas");
    if (!Step(500)) return false;
    Status("Compiling scheme");

    size_t schemeStart = records_.size();
    // Fills index 0 of the scheme, which the window code does not treat as a button.
    if (!Append(DESBUTTON{}, false)) return false;
    std::string parent;
    int code = parser_.getValue("Parent", parent, false);
    bool hasParent = code == PARSE_OK;
    // A missing Parent key is allowed and means no parent; other parse errors stop the run.
    if (!hasParent && !(code == PARSE_NO_KEY || Check(code))) return false;
    if (hasParent && !Check(parser_.selectSection("Scheme_" + parent))) return false;

    size_t parentEnd = schemeStart + 1;
    // With a parent, the first pass reads the parent's list and the second the scheme's own. The
    // parent's own Parent key is not followed, so inheritance goes one level deep.
    for (int pass = 0; pass < (hasParent ? 2 : 1); ++pass) {
      bool childPass = hasParent && pass == 1;
      if (!ReadButtons(s, childPass, schemeStart + 1, parentEnd)) return false;
      // Returns to the scheme's own section, which both the second pass and the trailer read from.
      if (!Check(parser_.selectSection(section))) return false;
      // Marks the end of the parent's records, the range in which the second pass may replace.
      if (hasParent && pass == 0) parentEnd = records_.size();
    }
    return AppendSchemeEnd();
  }

  // One pass over the Buttons list of the current section. In the child pass of a scheme with a
  // parent, an entry also replaces the parent's virtual buttons with its command.
  bool ReadButtons(size_t s, bool childPass, size_t parentBegin, size_t parentEnd) {
    for (int k = 0;; ++k) {
      uint32_t v[kPartsPerButton];
      int code = parser_.parseValue("Buttons", v[0], kPartsPerButton * k);
      // A scheme with a parent may leave out its Buttons list and use the parent's alone. In the
      // first pass the list is required.
      if (code == PARSE_NO_PART || (code == PARSE_NO_KEY && childPass)) break;
      if (!Check(code)) return false;
      for (int j = 1; j < kPartsPerButton; ++j)
        if (!Check(parser_.parseValue("Buttons", v[j], kPartsPerButton * k + j))) return false;
      DESBUTTON button{};
      button.object = static_cast<int32_t>(v[0]);
      button.x = static_cast<int32_t>(v[1]);
      button.y = static_cast<int32_t>(v[2]);
      button.w = static_cast<int32_t>(v[3]);
      button.h = static_cast<int32_t>(v[4]);
      button.command = static_cast<int32_t>(v[5]);
      button.flags = v[6];
      button.type = v[7];

      // An entry with BT_KEEPPARENT leaves the parent's buttons as they are and is just appended.
      if (childPass && (button.type & BT_KEEPPARENT) == 0) {
        // Allows one replacement per parent record for this entry. Without it the restart below
        // would never end when the entry is itself virtual, since it would keep matching its own
        // copy.
        std::vector<bool> replaced(parentEnd - parentBegin, false);
        for (size_t i = parentBegin; i < parentEnd; ++i) {
          if (!replaced[i - parentBegin] && (records_[i].type & BT_VIRTUAL) != 0 &&
              records_[i].command == button.command) {
            records_[i] = button;
            replaced[i - parentBegin] = true;
            i = parentBegin - 1;  // the entry is offered to the parent's buttons again
          }
        }
      }
      if (!Append(button, false)) return false;
      ++result_.buttons;
      view_.ShowField(CompilerField::kTotalButtons, std::to_string(records_.size() - s));
      view_.ShowField(CompilerField::kObject, std::to_string(button.object));
      if (!Step(50)) return false;
    }
    return true;
  }

  // Reads the closing values from the scheme's own section, so none are inherited from the parent.
  // Preview and Options may be missing and become -1 and 0; Background and both parts of Size are
  // required.
  bool AppendSchemeEnd() {
    SCHEMEEND end{};
    end.marker = kSchemeEndMarker;
    uint32_t value = 0;
    int code = parser_.parseValue("Preview", value, 0);
    if (code != PARSE_NO_KEY && !Check(code)) return false;
    end.preview = code == PARSE_OK ? static_cast<int32_t>(value) : -1;
    if (!Check(parser_.parseValue("Background", value, 0))) return false;
    end.background = static_cast<int32_t>(value);
    code = parser_.parseValue("Options", value, 0);
    if (code != PARSE_NO_KEY && !Check(code)) return false;
    end.options = code == PARSE_OK ? value : 0;
    if (!Check(parser_.parseValue("Size", value, 0))) return false;
    end.width = static_cast<int32_t>(value);
    if (!Check(parser_.parseValue("Size", value, 1))) return false;
    end.height = static_cast<int32_t>(value);
    return Append(AsRecord(end), true);
  }

  bool AddButtons() {
    // Masked only now, because ReadButtons needs the BT_VIRTUAL bit until the last scheme is
    // compiled.
    for (DESBUTTON& record : records_) record.type &= BT_VIRTUALMASK;
    Status("Adding buttons datas to Design file");
    if (!Step(500)) return false;
    return dwtAddData(archive_, "Buttons.dat", records_.data(),
                      static_cast<uint32_t>(records_.size() * sizeof(DESBUTTON))) ||
           ArchiveFailed();
  }

  bool Finish() {
    parser_.clearNames();
    // The member is cleared before closing, so that the destructor does not close the same handle
    // again, even if closing fails here.
    DWTLIB* archive = archive_;
    archive_ = nullptr;
    // A failure to close fails the whole compilation, although the tables were already added.
    return dwtClose(archive) || ArchiveFailed();
  }

  std::string sourcePath_;
  fs::path base_;
  // Only a reference: the view must live as long as the run.
  DesignCompilerView& view_;
  DesignSourceParser parser_;
  DesignCompileResult result_;
  DWTLIB* archive_ = nullptr;

  std::string name_;
  std::string author_;
  std::string outputName_;
  // In source order, which is also the order of the schemes in Buttons.dat.
  std::vector<std::string> schemeNames_;
  std::vector<DESOBJECT> objects_;
  // The schemes back to back, each from its blank record to its trailer.
  std::vector<DESBUTTON> records_;
};

}  // namespace

// The Compilation is a temporary, so its archive is closed by the time the caller has the result.
// After a failure the result carries the message of the step that stopped.
DesignCompileResult CompileDesign(const std::string& sourcePath, DesignCompilerView& view) {
  return Compilation(sourcePath, view).Run();
}
