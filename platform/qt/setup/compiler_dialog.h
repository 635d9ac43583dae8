// The design compiler dialog (dialog 700, "ZelkoPlayer design compiler"): the source path, the
// progress fields and the status line of a compilation that runs on a thread of its own, the
// overwrite question, OK once compiled and Cancel, which stops a compilation that still runs and
// waits until the thread has closed the design file before the dialog ends. A failed or cancelled
// compilation leaves no design file behind.
#pragma once

#include <QDialog>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "design/design_compiler.h"

namespace zelko_qt {

inline constexpr int kCompilerDialog = 700;
inline constexpr const char* kCompilerTitle = "ZelkoPlayer design compiler";

enum CompilerControl : int {
  IDC_COMPILER_STATUS = 709,
  IDC_COMPILER_OK = 710,
  IDC_COMPILER_CANCEL = 711,
  IDC_COMPILER_EDITOR = 712,
};

class CompilerDialog : public QDialog {
 public:
  explicit CompilerDialog(const std::string& source, QWidget* parent = nullptr);
  ~CompilerDialog() override;

  // Whether the design was compiled (after the dialog has closed).
  bool compiled() const { return compiled_; }

  void reject() override;  // Cancel, the cancel key and the window's close

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class View;
  friend class View;

  void StartCompilation();
  void SetField(int id, const QString& text);
  void Finished(const DesignCompileResult& result);
  void AskOverwrite(const std::string& path, int question);
  // The thread's side: waits for the answer, or for Cancel; false for no.
  bool WaitForAnswer(int question);
  void PauseThread(int milliseconds);
  void StopThread();

  std::string source_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> cancel_{false};
  int answeredQuestion_ = 0;  // under mutex_: the last question answered, and how
  bool answer_ = false;
  bool started_ = false;
  bool finished_ = false;  // main thread: the compilation has ended
  bool compiled_ = false;
};

// Shows the dialog for source and returns when it closes: 0 when the design was compiled, else 1.
int RunCompilerDialog(const std::string& source, QWidget* parent = nullptr);

}  // namespace zelko_qt
