// Niceness of the player's threads. Raising priority above normal needs a privilege most users
// lack: a refused change leaves the niceness as it was, silently.
#pragma once

namespace zelko_qt {

// Every thread of the process now; threads started later inherit their creator's.
void SetProcessNiceness(int niceness);
void SetThreadNiceness(long threadId, int niceness);

}  // namespace zelko_qt
