/*
 * Runs the design compiler with a view that prints its progress and puts its question to the user.
 * The view holds back the newest status line, because only the result tells whether it is progress
 * or the failure message. CompileOnTerminal must therefore call Finish after CompileDesign, or
 * that line would be lost.
 */
#include "terminal_compile.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "design/design_compiler.h"

namespace {

// Prints the status lines as they come; the last one goes to standard error when it is a failure.
class TerminalView : public DesignCompilerView {
 public:
  TerminalView(bool force, const char* program) : force_(force), program_(program) {}

  // Prints the line before this one and keeps the new one: after "A" and "B", A is printed and B
  // waits.
  void ShowStatus(const std::string& line) override {
    if (!pending_.empty()) std::printf("%s\n", pending_.c_str());
    pending_ = line;
  }
  void ShowField(CompilerField field, const std::string& text) override {
    if (field == CompilerField::kScheme) {
      ShowStatus("Scheme: " + text);
      scheme_ = text;
    }
  }
  bool ConfirmOverwrite(const std::string& path) override {
    if (force_) return true;
    if (!isatty(STDIN_FILENO)) {
      std::fprintf(stderr, "%s: %s exists (use --force to replace it)\n", program_, path.c_str());
      return false;
    }
    // The call prints the held line but also stores it again, so it must be cleared or it would
    // appear twice.
    ShowStatus(pending_);  // the lines so far stand above the question
    pending_.clear();
    std::printf("%s (%s) [y/N] ", kOverwriteQuestion, path.c_str());
    std::fflush(stdout);
    // End of input leaves the answer empty, which counts as no.
    std::string answer;
    std::getline(std::cin, answer);
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
  }

  void Finish(const DesignCompileResult& result) {
    if (result.ok) {
      std::printf("%s\n%s: %d objects, %d buttons, %d schemes\n", pending_.c_str(),
                  result.outputPath.c_str(), result.objects, result.buttons, result.schemes);
    } else {
      // Flushed first, so that the progress lines precede the error when both streams go to one
      // place.
      std::fflush(stdout);
      std::string where = scheme_.empty() ? "" : " (scheme " + scheme_ + ")";
      std::fprintf(stderr, "%s: %s%s\n", program_, pending_.c_str(), where.c_str());
    }
    std::fflush(stdout);
  }

 private:
  bool force_;
  const char* program_;
  // Latest status line, not yet printed; empty at the start and after the question.
  std::string pending_;
  std::string scheme_;
};

}  // namespace

int CompileOnTerminal(const std::string& source, bool force, const char* program) {
  TerminalView view(force, program);
  DesignCompileResult result = CompileDesign(source, view);
  view.Finish(result);
  if (result.ok) return 0;
  // A design file left half-built would pass for a design; it goes.
  if (result.outputCreated) {
    std::error_code ec;
    std::filesystem::remove(result.outputPath, ec);
  }
  return 1;
}
