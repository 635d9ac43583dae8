/*
 * Renders a folder tree by running this same program once per module, several at a time. RenderAll
 * collects the files that LooksLikeModule accepts into a sorted job list, then alternates between
 * filling free slots through Start and waiting for one child to end. The running map leads from a
 * process id back to an index in that list, which no longer changes once rendering begins. Each
 * child writes its errors to its own temporary file, so messages from parallel renders never mix
 * and can be printed together at the end.
 */
#include "render_all.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
  // The character goes through unsigned char because tolower is undefined for negative values
  // other than EOF.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

struct Job {
  fs::path input, output;
  // Opened by RenderAll before Start and closed there too, after a failed start or once the child
  // has been reaped.
  std::FILE* messages = nullptr;  // the copy's standard error
};

// Starts `qxplay render INPUT -o OUTPUT OPTIONS...`; returns its process id, or -1.
pid_t Start(const Job& job, const Args& options) {
  std::vector<std::string> words{"qxplay", "render", job.input.string(), "-o", job.output.string()};
  words.insert(words.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so that vector must stay unchanged until the
  // spawn returns. No shell is involved, and paths with spaces need no quoting.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fileno(job.messages), STDERR_FILENO);
  pid_t pid = -1;
  // /proc/self/exe is the running binary itself, so PATH does not matter. Failure comes back as an
  // error number and leaves pid unspecified, hence the reset to -1.
  if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string ReadAll(std::FILE* file) {
  std::string text;
  // The child's descriptor shares its file offset with this one, so the position stands after the
  // child's last write until it is rewound.
  std::rewind(file);
  char buffer[512];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

void ShowProgress(size_t done, size_t failed, size_t total) {
  constexpr size_t kWidth = 30;
  // With 7 of 20 done, 7 * 30 / 20 = 10 cells are filled. Failed jobs count as done.
  const size_t filled = total ? done * kWidth / total : kWidth;
  std::fprintf(stderr, "\r[%s%s] %zu/%zu", std::string(filled, '#').c_str(),
               std::string(kWidth - filled, '.').c_str(), done, total);
  if (failed) std::fprintf(stderr, ", %zu failed", failed);
  std::fflush(stderr);
}

}  // namespace

bool LooksLikeModule(const std::string& fileName) {
  static const char* const kExtensions[] = {"669", "far", "fnk", "it",  "mdl", "med", "mod",
                                            "mtm", "nst", "s3m", "stm", "ult", "xm"};
  // Only the last path component counts, so a folder called "mod.old" does not make its files
  // modules.
  const std::string name = Lower(fs::path(fileName).filename().string());
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) {
    const std::string ext = name.substr(dot + 1);
    for (const char* known : kExtensions)
      if (ext == known) return true;
  }
  // Searching from position 0 only tests the start of the name; the size test turns away a bare
  // "mod.".
  return name.rfind("mod.", 0) == 0 && name.size() > 4;
}

int RenderAll(const RenderAllRequest& request) {
  std::error_code ec;
  const fs::path inputDir(request.inputDir), outputDir(request.outputDir);
  if (!fs::is_directory(inputDir, ec))
    return UsageError("--all needs a folder: " + request.inputDir);
  std::vector<Job> jobs;
  for (fs::recursive_directory_iterator
           it(inputDir, fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || !LooksLikeModule(it->path().string())) continue;
    const fs::path relative = fs::relative(it->path(), inputDir, ec);
    Job job;
    job.input = it->path();
    job.output = outputDir / relative;
    // The old extension stays, so song.xm and song.mod in one folder get different outputs.
    job.output += "." + request.format;
    jobs.push_back(job);
  }
  if (ec) {
    std::fprintf(stderr, "qxplay: %s: %s\n", request.inputDir.c_str(), ec.message().c_str());
    return 2;
  }
  if (jobs.empty()) {
    std::fprintf(stderr, "qxplay: %s: no modules found\n", request.inputDir.c_str());
    return 1;
  }
  // Directory iteration has no fixed order; sorting makes the start order repeatable.
  std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.input < b.input; });

  // hardware_concurrency may return 0. A width of 0 would start nothing and keep the loop below
  // spinning.
  const size_t width = static_cast<size_t>(
      request.jobs > 0 ? request.jobs : std::max(1u, std::thread::hardware_concurrency()));
  const bool progress = isatty(STDERR_FILENO);
  std::map<pid_t, size_t> running;
  std::vector<std::string> failures;
  size_t next = 0, done = 0;
  // An empty string means success. Each job passes through here once, whether it failed to start
  // or was reaped, which is what lets done reach the job count.
  const auto finish = [&](const std::string& failure) {
    ++done;
    if (!failure.empty()) failures.push_back(failure);
  };
  while (done < jobs.size()) {
    while (next < jobs.size() && running.size() < width) {
      Job& job = jobs[next];
      // The folder must exist before the copy starts, since a render opens its output with fopen,
      // which creates no folders.
      fs::create_directories(job.output.parent_path(), ec);
      job.messages = std::tmpfile();
      const pid_t pid = job.messages != nullptr ? Start(job, request.options) : -1;
      if (pid < 0) {
        finish("qxplay: " + job.input.string() + ": could not start a render");
        if (job.messages != nullptr) std::fclose(job.messages);
      } else {
        running[pid] = next;
      }
      ++next;
    }
    if (progress) ShowProgress(done, failures.size(), jobs.size());
    // Nothing runs only when the last starts failed and no jobs remain, so there is no child to
    // wait for and the outer test ends the loop.
    if (running.empty()) continue;
    int status = 0;
    const pid_t pid = waitpid(-1, &status, 0);
    const auto found = running.find(pid);
    if (found == running.end()) continue;
    Job& job = jobs[found->second];
    std::string message = ReadAll(job.messages);
    std::fclose(job.messages);
    // A child killed by a signal counts as failed, and may have left no message of its own.
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok && message.empty()) message = "qxplay: " + job.input.string() + ": render failed";
    finish(ok ? "" : message);
    running.erase(found);
  }
  if (progress) {
    ShowProgress(done, failures.size(), jobs.size());
    std::fputc('\n', stderr);
  }
  for (const std::string& f : failures) std::fprintf(stderr, "%s\n", f.c_str());
  return failures.empty() ? 0 : 1;
}
