#include "qt/instance_link.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <cerrno>
#include <cstring>

namespace zelko_qt {
namespace {

constexpr int kHeaderBytes = 5;  // kind byte and payload length
constexpr int kConnectWaitMs = 500;
constexpr int kAnswerWaitMs = 5000;
constexpr int kIdleConnectionMs = 5000;  // a peer that sends nothing complete is let go
constexpr char kAnswer = 'A';

// A directory that is ours alone: not a link, owned by us, closed to group and others.
bool IsPrivateFolder(const QByteArray& path) {
  struct stat st;
  return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

// Only processes of our own user may talk to us.
bool PeerIsOurUser(qintptr descriptor) {
  struct ucred cred;
  socklen_t len = sizeof cred;
  if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
    return false;
  return cred.uid == ::getuid();
}

uint32_t GetU32(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
  return v;
}

// One accepted connection: reads one message, answers it and hands it on.
class Connection : public QObject {
 public:
  Connection(QLocalSocket* socket, InstanceServer::Handler* handler, QObject* parent)
      : QObject(parent), socket_(socket), handler_(handler) {
    socket_->setParent(this);
    connect(socket_, &QLocalSocket::readyRead, this, [this] { Read(); });
    connect(socket_, &QLocalSocket::disconnected, this, [this] { deleteLater(); });
    QTimer::singleShot(kIdleConnectionMs, this, [this] { Drop(); });
  }

 private:
  void Drop() {
    socket_->abort();
    deleteLater();
  }

  void Read() {
    if (done_) {
      socket_->readAll();
      return;
    }
    // Never more than one message's worth: the header, then at most the payload limit.
    qint64 want = buffer_.size() < kHeaderBytes
                      ? kHeaderBytes - buffer_.size()
                      : kHeaderBytes + static_cast<qint64>(length_) - buffer_.size();
    buffer_.append(socket_->read(want));
    if (buffer_.size() < kHeaderBytes) return;
    length_ = GetU32(buffer_.constData() + 1);
    if (length_ > kMaxPathPayload) {  // a cut path could name another file: drop it whole
      Drop();
      return;
    }
    if (buffer_.size() < kHeaderBytes + static_cast<qint64>(length_)) {
      if (socket_->bytesAvailable() > 0) Read();
      return;
    }
    done_ = true;
    char kind = buffer_[0];
    std::string payload(buffer_.constData() + kHeaderBytes, length_);
    if (payload.find('\0') != std::string::npos) {  // the path would end early: another file
      Drop();
      return;
    }
    socket_->write(&kAnswer, 1);
    socket_->flush();
    // The handler may stop and start playback or open dialogs: run it outside this signal.
    InstanceServer::Handler* handler = handler_;
    QTimer::singleShot(0, parent(), [handler, kind, payload] { (*handler)(kind, payload); });
  }

  QLocalSocket* socket_;
  InstanceServer::Handler* handler_;
  QByteArray buffer_;
  uint32_t length_ = 0;
  bool done_ = false;
};

}  // namespace

std::string InstanceClassName(int number) {
  return "ZelkoWindowClass(" + std::to_string(number) + ")";
}

QString InstanceSocketFolder() {
  QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && runtime.startsWith('/') && IsPrivateFolder(runtime))
    return QString::fromLocal8Bit(runtime);
  QByteArray own = QFile::encodeName(QDir::tempPath()) + "/zelko-" + QByteArray::number(::getuid());
  if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(own) ? QFile::decodeName(own) : QString();
}

QString InstanceSocketPath(int number) {
  QString folder = InstanceSocketFolder();
  if (folder.isEmpty()) return {};
  return folder + '/' + QString::fromStdString(InstanceClassName(number));
}

Peer ProbeInstance(int number) {
  QString path = InstanceSocketPath(number);
  if (path.isEmpty()) return Peer::kNone;
  QLocalSocket socket;
  socket.connectToServer(path);
  if (socket.waitForConnected(kConnectWaitMs)) {
    socket.abort();
    return Peer::kRunning;
  }
  switch (socket.error()) {
    case QLocalSocket::ServerNotFoundError:
      return Peer::kNone;
    case QLocalSocket::ConnectionRefusedError:
      return Peer::kStale;  // the file is there but nobody listens: its owner was killed
    default:
      return Peer::kRunning;  // busy or not ours to judge: leave it alone
  }
}

uint32_t SurveyInstances() {
  uint32_t used = 0;
  for (int n = 0; n < kInstanceCount; ++n) {
    switch (ProbeInstance(n)) {
      case Peer::kRunning:
        used |= 1u << n;
        break;
      case Peer::kStale:
        QLocalServer::removeServer(InstanceSocketPath(n));
        break;
      case Peer::kNone:
        break;
    }
  }
  return used;
}

bool SendToInstance(int number, char kind, const std::string& payload) {
  QString path = InstanceSocketPath(number);
  if (path.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(kConnectWaitMs)) return false;
  QByteArray message(kHeaderBytes, '\0');
  message[0] = kind;
  uint32_t length = static_cast<uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) message[1 + i] = static_cast<char>(length >> (8 * i));
  message.append(payload.data(), static_cast<qsizetype>(payload.size()));
  socket.write(message);
  if (!socket.waitForBytesWritten(kAnswerWaitMs)) return false;
  while (socket.bytesAvailable() < 1) {
    if (!socket.waitForReadyRead(kAnswerWaitMs)) return false;
  }
  char answer = 0;
  return socket.read(&answer, 1) == 1 && answer == kAnswer;
}

InstanceServer::InstanceServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, [this] { Accept(); });
}

bool InstanceServer::Listen(int number) {
  QString path = InstanceSocketPath(number);
  if (path.isEmpty()) return false;
  if (ProbeInstance(number) == Peer::kRunning) return false;
  QLocalServer::removeServer(path);
  return server_.listen(path);
}

void InstanceServer::Close() {
  server_.close();
}

void InstanceServer::Accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    if (!PeerIsOurUser(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    new Connection(socket, &handler_, this);
  }
}

}  // namespace zelko_qt
