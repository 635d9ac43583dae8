#include "qt/priorities.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace zelko_qt {
namespace {

int Clamp(int niceness) {
  return std::clamp(niceness, -20, 19);
}

}  // namespace

void SetThreadNiceness(long threadId, int niceness) {
  // On Linux niceness belongs to each thread: PRIO_PROCESS with a thread id sets that thread's.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), Clamp(niceness));
}

void SetProcessNiceness(int niceness) {
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) {
    SetThreadNiceness(::getpid(), niceness);
    return;
  }
  while (dirent* entry = ::readdir(tasks)) {
    char* end = nullptr;
    long tid = std::strtol(entry->d_name, &end, 10);
    if (end != entry->d_name && *end == '\0') SetThreadNiceness(tid, niceness);
  }
  ::closedir(tasks);
}

}  // namespace zelko_qt
