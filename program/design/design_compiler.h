// The design compiler: turns a design source (.qxd) into a design file (.des).
//
// The compilation knows nothing of how it is shown. It reports its progress to a view (the compiler
// dialog, or qxdc on a terminal) as the status lines and field texts the dialog displays, asks the
// view before it replaces an existing design file, and offers the view a pause after each step
// (the dialog waits there so that the progress can be followed; qxdc does not).
//
// Relative paths in a source (the output name and the pictures) are taken from the source's folder;
// '\' separates folders as '/' does.
#pragma once

#include <string>

// The dialog's fields, by their control numbers.
enum class CompilerField : int {
  kSourcePath = 701,
  kObject = 702,  // object of the last button compiled
  kScheme = 703,  // scheme being compiled
  kTotalObjects = 704,
  kTotalButtons = 705,
  kSchemes = 706,  // number of schemes
  kAuthor = 707,   // "(c) author"
  kName = 708,     // design name
};

inline constexpr const char* kOverwriteQuestion = "Design file allready exist.Overwrite ?";
inline constexpr const char* kOverwriteCaption = "DWT exist";
inline constexpr const char* kCompiledStatus = "Sucefully compiled...";

class DesignCompilerView {
 public:
  virtual ~DesignCompilerView() = default;
  virtual void ShowStatus(const std::string& line) = 0;
  virtual void ShowField(CompilerField field, const std::string& text) = 0;
  // Yes deletes the existing design file; with no, creating it fails ("Couldn't create file").
  virtual bool ConfirmOverwrite(const std::string& path) = 0;
  // The pause the dialog makes after a step (50 to 500 ms).
  virtual void Pause(int milliseconds) { (void)milliseconds; }
  // Asked at every step; true stops the compilation, whose design file is then closed.
  virtual bool CancelRequested() { return false; }
};

struct DesignCompileResult {
  bool ok = false;
  std::string message;         // the last status line: success, or what stopped the compilation
  std::string outputPath;      // the design file, once its name is known
  bool outputCreated = false;  // this run created the design file (it stays, closed, on failure)
  int objects = 0;
  int buttons = 0;  // button records of all schemes, without zero records and trailers
  int schemes = 0;
};

DesignCompileResult CompileDesign(const std::string& sourcePath, DesignCompilerView& view);
