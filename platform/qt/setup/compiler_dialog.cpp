/*
 * Runs one design compilation on a worker thread while the main thread keeps the dialog alive. The
 * first showEvent starts the thread; its View queues progress to SetField and questions to
 * AskOverwrite, and a queued Finished ends the run. In the other direction go the answer and the
 * cancel flag, set under mutex_ and announced through wake_. The destructor joins the thread, so
 * it cannot outlive the members it uses.
 */
#include "qt/setup/compiler_dialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "qt/setup/page_widget.h"

namespace zelko_qt {

namespace {

// Finished compares result.message with these exact texts, so their spelling must stay equal to
// what the compilation reports.
constexpr const char* kSourceOpenFailed = "Error openning source";
constexpr const char* kSourceReadFailed = "Error reading source";

struct FieldLabel {
  CompilerField field;
  const char* label;
};
// One grid row per entry, in this order; the status row follows them.
constexpr FieldLabel kFields[] = {
    {CompilerField::kObject, "Object:"},
    {CompilerField::kScheme, "Scheme:"},
    {CompilerField::kTotalObjects, "Total Objects:"},
    {CompilerField::kTotalButtons, "Total Buttons:"},
    {CompilerField::kSchemes, "Schemes:"},
};

}  // namespace

// The compilation's view, on the compiling thread: every change of a field goes to the dialog on
// the main thread; the question and the pauses wait on the dialog's condition, which Cancel wakes.
class CompilerDialog::View : public DesignCompilerView {
 public:
  explicit View(CompilerDialog& dialog) : dialog_(dialog) {}

  void ShowStatus(const std::string& line) override {
    Post(IDC_COMPILER_STATUS, QString::fromStdString(line));
  }
  void ShowField(CompilerField field, const std::string& text) override {
    // The field's enum value doubles as the control id of its label.
    Post(static_cast<int>(field), QString::fromStdString(text));
  }
  bool ConfirmOverwrite(const std::string& path) override {
    if (dialog_.cancel_) return false;
    // Numbering ties an answer to its question. The first is 1 while answeredQuestion_ is 0, so
    // the wait holds until AskOverwrite stores 1, and that answer cannot satisfy question 2.
    const int question = ++questions_;
    CompilerDialog* dialog = &dialog_;
    // The lambda runs later on the main thread, so path and question are captured by copy.
    QMetaObject::invokeMethod(
        dialog, [dialog, path, question] { dialog->AskOverwrite(path, question); },
        Qt::QueuedConnection);
    return dialog_.WaitForAnswer(question);
  }
  void Pause(int milliseconds) override { dialog_.PauseThread(milliseconds); }
  bool CancelRequested() override { return dialog_.cancel_; }

 private:
  void Post(int id, const QString& text) {
    CompilerDialog* dialog = &dialog_;
    // Queued rather than blocking: StopThread joins this thread from the main thread, and a call
    // that waited for the main thread here would then deadlock.
    QMetaObject::invokeMethod(
        dialog, [dialog, id, text] { dialog->SetField(id, text); }, Qt::QueuedConnection);
  }

  CompilerDialog& dialog_;
  int questions_ = 0;
};

CompilerDialog::CompilerDialog(const std::string& source, QWidget* parent)
    : QDialog(parent), source_(source) {
  setObjectName(QStringLiteral("dialog%1").arg(kCompilerDialog));
  setWindowTitle(kCompilerTitle);
  auto* layout = new QVBoxLayout(this);
  auto* path = new QLabel(QString::fromStdString(source), this);
  // Labels are found again by this object name: SetField turns a field id into the same name to
  // update the text.
  path->setObjectName(ControlName(static_cast<int>(CompilerField::kSourcePath)));
  layout->addWidget(path);
  auto* name = new QLabel(this);
  name->setObjectName(ControlName(static_cast<int>(CompilerField::kName)));
  layout->addWidget(name);
  auto* author = new QLabel(this);
  author->setObjectName(ControlName(static_cast<int>(CompilerField::kAuthor)));
  layout->addWidget(author);
  auto* grid = new QGridLayout;
  int row = 0;
  for (const FieldLabel& f : kFields) {
    grid->addWidget(new QLabel(f.label, this), row, 0);
    auto* value = new QLabel(this);
    value->setObjectName(ControlName(static_cast<int>(f.field)));
    value->setMinimumWidth(160);
    grid->addWidget(value, row++, 1);
  }
  grid->addWidget(new QLabel("Status:", this), row, 0);
  auto* status = new QLabel(this);
  status->setObjectName(ControlName(IDC_COMPILER_STATUS));
  grid->addWidget(status, row, 1);
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  struct Button {
    int id;
    const char* text;
  };
  for (Button b : {Button{IDC_COMPILER_OK, "OK"}, Button{IDC_COMPILER_CANCEL, "Cancel"},
                   Button{IDC_COMPILER_EDITOR, "Run editor..."}}) {
    auto* button = new QPushButton(b.text, this);
    button->setObjectName(ControlName(b.id));
    // Otherwise a push button in a dialog is auto-default and the Enter key could press it.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);
  // OK stays disabled until Finished allows it.
  findChild<QPushButton*>(ControlName(IDC_COMPILER_OK))->setEnabled(false);
  findChild<QPushButton*>(ControlName(IDC_COMPILER_EDITOR))->setEnabled(false);
  connect(findChild<QPushButton*>(ControlName(IDC_COMPILER_OK)), &QPushButton::clicked, this,
          &QDialog::accept);
  connect(findChild<QPushButton*>(ControlName(IDC_COMPILER_CANCEL)), &QPushButton::clicked, this,
          &CompilerDialog::reject);
}

CompilerDialog::~CompilerDialog() {
  // Destroying a std::thread that is still joinable ends the process, and the worker also uses
  // mutex_ and wake_, so it is joined before the members go.
  StopThread();
}

void CompilerDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A dialog can be shown more than once; only the first showing centres it and starts the thread.
  if (started_) return;
  if (QScreen* screen = this->screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  findChild<QPushButton*>(ControlName(IDC_COMPILER_CANCEL))->setFocus();
  StartCompilation();
}

void CompilerDialog::StartCompilation() {
  started_ = true;
  thread_ = std::thread([this] {
    View view(*this);
    DesignCompileResult result = CompileDesign(source_, view);
    // A design file left half-built would pass for a design; it goes. The compilation has closed
    // it by now.
    if (!result.ok && result.outputCreated) {
      std::error_code ec;
      // The error_code form does not throw; an exception leaving the thread function would
      // terminate the process.
      std::filesystem::remove(result.outputPath, ec);
    }
    // Posted last from this thread, so it runs after the field updates queued before it. The
    // result is copied because the local one is gone by then.
    QMetaObject::invokeMethod(
        this, [this, result] { Finished(result); }, Qt::QueuedConnection);
  });
}

void CompilerDialog::SetField(int id, const QString& text) {
  // An id with no matching label is ignored.
  if (auto* label = findChild<QLabel*>(ControlName(id))) label->setText(text);
}

void CompilerDialog::Finished(const DesignCompileResult& result) {
  if (finished_) return;
  finished_ = true;
  compiled_ = result.ok;
  auto* ok = findChild<QPushButton*>(ControlName(IDC_COMPILER_OK));
  auto* cancel = findChild<QPushButton*>(ControlName(IDC_COMPILER_CANCEL));
  // A source that could not be opened or read also lets the user leave through OK, but compiled_
  // stays false, so RunCompilerDialog still returns 1.
  const bool sourceFailed =
      !result.ok && result.outputPath.empty() &&
      (result.message == kSourceOpenFailed || result.message == kSourceReadFailed);
  if (result.ok || sourceFailed) {
    ok->setEnabled(true);
    ok->setFocus();
    cancel->setEnabled(false);
  }
  // Any other failure leaves OK disabled and Cancel to end the dialog.
}

void CompilerDialog::AskOverwrite(const std::string& path, int question) {
  bool yes = false;
  // Cancel may have come while the question was queued; then no box appears and the answer is no.
  if (!cancel_) {
    QApplication::beep();
    QMessageBox box(QMessageBox::Warning, kOverwriteCaption, kOverwriteQuestion,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName("overwriteQuestion");
    box.setInformativeText(QString::fromStdString(path));
    yes = box.exec() == QMessageBox::Yes;
  }
  // Locked only after the box has closed. Holding the mutex while it is open would block the
  // worker and StopThread.
  std::lock_guard lock(mutex_);
  answeredQuestion_ = question;
  answer_ = yes;
  wake_.notify_all();
}

bool CompilerDialog::WaitForAnswer(int question) {
  std::unique_lock lock(mutex_);
  // The condition is checked before sleeping and after each wake-up, so an answer that came early
  // is not missed and a stray wake-up does no harm.
  wake_.wait(lock, [&] { return answeredQuestion_ >= question || cancel_; });
  // Cancel wins even over a yes that has already been given.
  return answeredQuestion_ >= question && answer_ && !cancel_;
}

void CompilerDialog::PauseThread(int milliseconds) {
  std::unique_lock lock(mutex_);
  // Sleeps for the full time unless cancel_ is set, which ends the pause at once.
  wake_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return cancel_.load(); });
}

void CompilerDialog::StopThread() {
  {
    // The lock is needed although cancel_ is atomic: without it the notification could fall
    // between a waiter's check and its sleep, and the join below would hang.
    std::lock_guard lock(mutex_);
    cancel_ = true;
    wake_.notify_all();
  }
  // Joined after the lock is released, because a waking worker needs the mutex to leave its wait.
  // The joinable test lets the destructor call this again after reject.
  if (thread_.joinable()) thread_.join();
}

void CompilerDialog::reject() {
  // The thread stops at its next step and closes the design file; the dialog ends after that.
  if (!finished_) StopThread();
  QDialog::reject();
}

int RunCompilerDialog(const std::string& source, QWidget* parent) {
  CompilerDialog dialog(source, parent);
  dialog.exec();
  return dialog.compiled() ? 0 : 1;
}

}  // namespace zelko_qt
