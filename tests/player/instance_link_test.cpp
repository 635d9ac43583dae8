// Instances reach each other over local sockets: survey, hand-over, wake, stale sockets of killed
// instances, and messages that must not be delivered.
#include "qt/instance_link.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTest>
#include <future>
#include <vector>

namespace zelko_qt {
namespace {

// One message as the server's handler got it, kept so that the tests can check order and content.
struct Received {
  char kind;
  std::string payload;
};

// Runs a blocking client call on a thread of its own while this thread serves the sockets.
template <typename F>
auto WhileServing(F call) {
  // The client waits for an answer that only this thread's event loop can give, so calling it here
  // directly would block both sides. The async policy is needed because a deferred call would
  // never become ready in the loop below.
  auto result = std::async(std::launch::async, call);
  while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    QTest::qWait(5);
  QTest::qWait(20);  // the handler runs just after the answer
  return result.get();
}

// What a killed instance leaves behind: a socket file that nobody listens on.
void LeaveStaleSocket(int number) {
  QByteArray path = QFile::encodeName(InstanceSocketPath(number));
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // The fatal assertions return from the function, which is why it has to be void.
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
  // Binding creates the socket file, and listen is not called. Closing the descriptor does not
  // remove the file, so later connections find a name with nobody behind it.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(path)));
}

class InstanceLinkTest : public ::testing::Test {
 protected:
  std::vector<Received> received;
  // The handler keeps a pointer to the fixture, so a server must not outlive it. The tests hold
  // their servers as locals, which end before the fixture does.
  InstanceServer::Handler Recorder() {
    return [this](char kind, const std::string& payload) { received.push_back({kind, payload}); };
  }
};

TEST_F(InstanceLinkTest, SocketsAreNamedAfterTheWindowClassInTheRuntimeFolder) {
  EXPECT_EQ(InstanceClassName(0), "ZelkoWindowClass(0)");
  EXPECT_EQ(InstanceSocketPath(7),
            QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")) + "/ZelkoWindowClass(7)");
}

TEST_F(InstanceLinkTest, SurveyListsTheInstancesThatListen) {
  InstanceServer first(Recorder()), third(Recorder());
  ASSERT_TRUE(first.Listen(0));
  ASSERT_TRUE(third.Listen(2));
  // Bit n stands for instance n: numbers 0 and 2 listen, giving binary 101. After the third server
  // closes, only bit 0 is left.
  EXPECT_EQ(WhileServing([] { return SurveyInstances(); }), 0b101u);
  third.Close();
  EXPECT_EQ(WhileServing([] { return SurveyInstances(); }), 0b1u);
}

TEST_F(InstanceLinkTest, ASecondServerCannotTakeALiveInstancesName) {
  InstanceServer first(Recorder()), second(Recorder());
  ASSERT_TRUE(first.Listen(0));
  // The first server is served meanwhile, so that it can answer while the second tries for its
  // name.
  EXPECT_FALSE(WhileServing([&] { return second.Listen(0); }));
}

TEST_F(InstanceLinkTest, HandOverAndWakeArriveInOrder) {
  InstanceServer server(Recorder());
  ASSERT_TRUE(server.Listen(0));
  const std::string path = "/music/Some Song.it";
  EXPECT_TRUE(WhileServing([&] { return SendToInstance(0, kOpenFileMessage, path); }));
  EXPECT_TRUE(WhileServing([&] { return SendToInstance(0, kRestoreMessage, ""); }));
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].kind, 'P');
  EXPECT_EQ(received[0].payload, path);
  EXPECT_EQ(received[1].kind, 'R');
  EXPECT_EQ(received[1].payload, "");
}

TEST_F(InstanceLinkTest, PathsThatWouldBeCutAreDroppedWhole) {
  InstanceServer server(Recorder());
  ASSERT_TRUE(server.Listen(0));
  const std::string longest(kMaxPathPayload, 'a');
  // The last payload is 6 bytes, a zero and 6 more, 13 in all. The length is passed explicitly
  // because a plain C string would end at the zero.
  struct Case {
    std::string payload;
    bool delivered;
  } cases[] = {
      {longest, true},
      {longest + "b", false},                      // one byte over the file name's room
      {std::string("/a.mod\0/b.mod", 13), false},  // would end at the zero: another file
  };
  for (const Case& c : cases) {
    // The list belongs to the fixture and would otherwise carry one case's delivery into the next.
    received.clear();
    bool sent = WhileServing([&] { return SendToInstance(0, kOpenFileMessage, c.payload); });
    EXPECT_EQ(sent, c.delivered) << c.payload.size();
    EXPECT_EQ(received.size(), c.delivered ? 1u : 0u) << c.payload.size();
  }
}

TEST_F(InstanceLinkTest, AKilledInstancesSocketIsRemovedAndItsNumberFree) {
  LeaveStaleSocket(0);
  LeaveStaleSocket(4);
  EXPECT_EQ(ProbeInstance(0), Peer::kStale);
  // Nothing listens on this thread, so the survey can run here without WhileServing.
  EXPECT_EQ(SurveyInstances(), 0u);
  // Only number 0 was probed on its own, so it is the survey that removed the file of number 4.
  EXPECT_FALSE(QFileInfo::exists(InstanceSocketPath(4)));
  // Binding fails on a path that exists, so this also shows that the first file of number 0 is
  // gone. Listen must then cope with a stale file that no probe has cleared.
  LeaveStaleSocket(0);
  InstanceServer server(Recorder());
  EXPECT_TRUE(server.Listen(0));
  EXPECT_TRUE(WhileServing([] { return SendToInstance(0, kRestoreMessage, ""); }));
  EXPECT_EQ(received.size(), 1u);
}

TEST_F(InstanceLinkTest, NobodyThereIsNoFailureOfTheSender) {
  // No socket file exists for this number, which is told apart from a file without a listener,
  // kStale.
  EXPECT_EQ(ProbeInstance(5), Peer::kNone);
  EXPECT_FALSE(SendToInstance(5, kRestoreMessage, ""));
}

TEST_F(InstanceLinkTest, ARuntimeFolderOthersMayEnterIsNotUsed) {
  QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  // mkdtemp writes the final name into this array, so it cannot be a string constant. It creates
  // the folder for the owner alone, hence the chmod to 0755 that opens it to others.
  char open[] = "/tmp/zelko-open-XXXXXX";
  ASSERT_NE(mkdtemp(open), nullptr);
  ::chmod(open, 0755);
  qputenv("XDG_RUNTIME_DIR", open);
  QString folder = InstanceSocketFolder();
  // The variable is put back before the checks, so a failing one cannot leave later tests with the
  // wrong folder.
  qputenv("XDG_RUNTIME_DIR", saved);
  ::rmdir(open);
  EXPECT_NE(folder, QString(open));
  ASSERT_FALSE(folder.isEmpty());
  struct stat st;
  // lstat does not follow a symbolic link, so the mode and owner checked are those of the entry
  // itself.
  ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
  // The mask 077 keeps the group and other bits: 0755 would leave 055, while 0700 leaves 0.
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_EQ(st.st_uid, ::getuid());
}

}  // namespace
}  // namespace zelko_qt
