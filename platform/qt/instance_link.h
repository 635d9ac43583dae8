// Messages between running instances of the player over local sockets.
//
// Each instance listens on a socket named after its window class, "ZelkoWindowClass(N)", in the
// user's runtime directory ($XDG_RUNTIME_DIR, or a private folder when that is missing or unsafe).
// A message is one kind byte, a 32-bit little-endian payload length and the payload; the receiver
// answers one byte once it has handled it, so a sender waits as it would for a window message.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

namespace zelko_qt {

inline constexpr int kInstanceCount = 10;
inline constexpr char kOpenFileMessage = 'P';  // payload: a path to open and play
inline constexpr char kRestoreMessage = 'R';   // no payload: restore and show the window
// A received path must fit the 260-byte file name with its terminator; longer ones are dropped.
inline constexpr uint32_t kMaxPathPayload = 259;

// "ZelkoWindowClass(N)".
std::string InstanceClassName(int number);

// Folder of the sockets: $XDG_RUNTIME_DIR when it is a directory of ours that only we may enter,
// else a private folder made for us under the temporary directory; empty when neither is usable.
QString InstanceSocketFolder();
QString InstanceSocketPath(int number);

enum class Peer { kNone, kRunning, kStale };
// Probes instance number's socket; a socket file nobody listens on is stale.
Peer ProbeInstance(int number);

// Bit n set when instance n runs. Stale sockets of killed instances are removed on the way.
uint32_t SurveyInstances();

// Sends one message to instance number and waits for its answer; false when it is not there or
// did not answer in time.
bool SendToInstance(int number, char kind, const std::string& payload);

// The listening side of one instance. Handlers run on the thread that owns the object.
class InstanceServer : public QObject {
 public:
  using Handler = std::function<void(char kind, const std::string& payload)>;
  explicit InstanceServer(Handler handler, QObject* parent = nullptr);
  // Listens as instance number; a stale socket of that number is removed first. False when another
  // live instance holds the name or the socket cannot be made.
  bool Listen(int number);
  void Close();

 private:
  void Accept();

  Handler handler_;
  QLocalServer server_;
};

}  // namespace zelko_qt
