/*
 * Answers the desktop's media-control calls on the session bus and announces the player's changes
 * there. Mpris owns an Object, which registers itself in its constructor and receives every call
 * through handleMessage. Playback actions are answered first and carried out later from the event
 * loop, while property writes act on the shell within the call. Properties builds the values for
 * both reading and checking names. A timer calls ReportChanges, which compares the shell's state
 * with last_ and signals the differences; an empty name_ marks an object that never registered.
 */
#include "qt/mpris.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include "media_controls.h"
#include "shell.h"

namespace zelko_qt {

namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// Changes are found by polling, so one made in the player itself can take about a quarter of a
// second to reach the bus.
constexpr int kPollMs = 250;

// The node element is left open here: handleMessage appends kIntrospection and the closing tag to
// make the full document.
const char kIntrospectionHead[] =
    R"(<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg name="xml_data" type="s" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="GetAll">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="values" type="a{sv}" direction="out"/>
    </method>
    <method name="Set">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="in"/>
    </method>
    <signal name="PropertiesChanged">
      <arg name="interface_name" type="s"/>
      <arg name="changed_properties" type="a{sv}"/>
      <arg name="invalidated_properties" type="as"/>
    </signal>
  </interface>
)";

// Only the interfaces, without a surrounding node element, because introspect returns this text by
// itself. Keep it in step with Properties and handleMessage, which decide what is really answered.
const char kIntrospection[] = R"(  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg name="Offset" type="x" direction="in"/></method>
    <method name="SetPosition">
      <arg name="TrackId" type="o" direction="in"/>
      <arg name="Position" type="x" direction="in"/>
    </method>
    <method name="OpenUri"><arg name="Uri" type="s" direction="in"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="LoopStatus" type="s" access="readwrite"/>
    <property name="Rate" type="d" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
)";

// Without a file the map holds the track id alone. With one it always has a title and an address,
// and a length only when that is known.
QVariantMap Metadata(const ShellMediaState& state) {
  QVariantMap map;
  // One track at a time: its id only tells a track from none.
  map[QStringLiteral("mpris:trackid")] = QVariant::fromValue(QDBusObjectPath(
      state.file.empty() ? QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")
                         : QStringLiteral("/net/korvid/Zelko/track/current")));
  if (state.file.empty()) return map;
  const QString file = QString::fromStdString(state.file);
  QString title = QString::fromStdString(state.title).trimmed();
  // A blank title falls back to the file name: /music/song.xm gives song.xm.
  if (title.isEmpty()) title = file.section('/', -1);
  map[QStringLiteral("xesam:title")] = title;
  map[QStringLiteral("xesam:url")] = QUrl::fromLocalFile(file).toString();
  // MPRIS counts in microseconds. The cast comes before the multiplication so that it is done in
  // 64 bits: 36 minutes is 2160000 ms, or 2160000000 microseconds, more than a 32-bit int holds.
  if (state.lengthMs > 0)
    map[QStringLiteral("mpris:length")] = static_cast<qlonglong>(state.lengthMs) * 1000;
  return map;
}

}  // namespace

// The object behind the bus path. As a virtual object it gets raw messages and must build each
// reply itself, instead of having Qt map calls to slots and properties.
class Mpris::Object : public QDBusVirtualObject {
 public:
  explicit Object(Shell& shell) : shell_(shell) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QString name = QStringLiteral("org.mpris.MediaPlayer2.zelko");
    if (bus.interface()->isServiceRegistered(name))
      name += QStringLiteral(".instance%1").arg(getpid());
    // The object goes up before the name, so that a client that sees the name appear already finds
    // something to talk to at the path.
    if (!bus.registerVirtualObject(kPath, this)) return;
    if (!bus.registerService(name)) {
      // Without the name the registration is undone, and name_ stays empty so that the destructor
      // does not undo it again.
      bus.unregisterObject(kPath);
      return;
    }
    name_ = name;
    // The starting point for comparison, taken before the timer runs, so that the first tick
    // reports only what changed since registration.
    last_ = shell_.MediaState();
    timer_.setInterval(kPollMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { ReportChanges(); });
    timer_.start();
  }

  // Takes the name off the bus before the object, the reverse of the constructor's order.
  ~Object() override {
    if (name_.isEmpty()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(name_);
    bus.unregisterObject(kPath);
  }

  bool Registered() const { return !name_.isEmpty(); }

  QString introspect(const QString& path) const override {
    return path == kPath ? QString::fromLatin1(kIntrospection) : QString();
  }

  // Returning true means the message has been dealt with, including when the answer is an error;
  // false leaves it to QtDBus. Only method calls are handled.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    const QString interface = message.interface(), member = message.member();
    if (interface == kProperties) return HandleProperties(message, connection);
    if (interface == QLatin1String("org.freedesktop.DBus.Introspectable") &&
        member == "Introspect") {
      connection.send(message.createReply(QString::fromLatin1(kIntrospectionHead) +
                                          introspect(kPath) + QStringLiteral("</node>\n")));
      return true;
    }
    // D-Bus lets a caller leave out the interface. Raise and Quit are then taken as the root
    // interface's, and any other name is looked up among the player's methods. An unknown member
    // of either interface falls through to the error at the end.
    if (interface == kRoot || (interface.isEmpty() && (member == "Raise" || member == "Quit"))) {
      if (member == "Raise") return Act(MediaAction::kRaise, message, connection);
      if (member == "Quit") return Act(MediaAction::kQuit, message, connection);
    } else if (interface == kPlayer || interface.isEmpty()) {
      static const std::pair<const char*, MediaAction> kActions[] = {
          {"Next", MediaAction::kNext},   {"Previous", MediaAction::kPrevious},
          {"Pause", MediaAction::kPause}, {"PlayPause", MediaAction::kPlayPause},
          {"Stop", MediaAction::kStop},   {"Play", MediaAction::kPlay}};
      for (const auto& [name, action] : kActions)
        if (member == QLatin1String(name)) return Act(action, message, connection);
      if (member == "Seek" || member == "SetPosition") {
        // The player cannot seek (CanSeek is false): nothing happens.
        connection.send(message.createReply());
        return true;
      }
      if (member == "OpenUri") return OpenUri(message, connection);
    }
    connection.send(
        message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                 QStringLiteral("No method %1.%2").arg(interface, member)));
    return true;
  }

 private:
  // Shared by all the plain actions. The caller's reply says only that the request arrived, not
  // that it had an effect.
  bool Act(MediaAction action, const QDBusMessage& message, const QDBusConnection& connection) {
    connection.send(message.createReply());  // before a quit ends the program
    // The command is chosen from the state at the moment of the call, though it runs later. Zero
    // means there is nothing to do.
    const int command = MediaCommand(action, shell_.MediaState());
    // Carried out from the event loop, as a click would be, not inside the bus's dispatch.
    if (command != 0) QTimer::singleShot(0, this, [this, command] { shell_.Execute(command); });
    return true;
  }

  bool OpenUri(const QDBusMessage& message, const QDBusConnection& connection) {
    const QList<QVariant> args = message.arguments();
    const QUrl url(args.isEmpty() ? QString() : args[0].toString());
    if (!url.isLocalFile()) {
      connection.send(
          message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                   QStringLiteral("Only file: addresses can be opened")));
      return true;
    }
    connection.send(message.createReply());
    const std::string path = url.toLocalFile().toStdString();
    // The path is captured by value because the message is gone by the time this runs. Passing
    // this as context drops the call if the object is destroyed first.
    QTimer::singleShot(0, this, [this, path] { shell_.OnReceived('P', path); });
    return true;
  }

  // Builds all properties of one interface from a single state snapshot. The map's keys also
  // decide which names exist: HandleProperties takes an empty map as an unknown interface and an
  // absent key as an unknown property.
  QVariantMap Properties(const QString& interface, const ShellMediaState& state) const {
    QVariantMap map;
    if (interface == kRoot) {
      map["CanQuit"] = true;
      map["CanRaise"] = true;
      map["HasTrackList"] = false;
      map["Identity"] = QStringLiteral("Zelko Player");
      map["DesktopEntry"] = QStringLiteral("net.korvid.Zelko");
      map["SupportedUriSchemes"] = QStringList{QStringLiteral("file")};
      map["SupportedMimeTypes"] =
          QStringList{"audio/x-mod", "audio/x-s3m", "audio/x-xm",
                      "audio/x-it",  "audio/x-stm", "audio/x-far",
                      "audio/x-mdl", "audio/x-fnk", "application/x-zelko-playlist"};
    } else if (interface == kPlayer) {
      map["PlaybackStatus"] = QString::fromLatin1(PlaybackStatusName(state));
      map["LoopStatus"] = QString::fromLatin1(LoopStatusName(state));
      // Minimum and maximum are equal too, which tells clients that the speed cannot be changed.
      map["Rate"] = 1.0;
      map["MinimumRate"] = 1.0;
      map["MaximumRate"] = 1.0;
      map["Metadata"] = Metadata(state);
      map["Volume"] = MediaVolume(state.volume);
      // Milliseconds to microseconds, widened first as in Metadata: 1500 becomes 1500000.
      map["Position"] = static_cast<qlonglong>(state.positionMs) * 1000;
      map["CanGoNext"] = true;
      map["CanGoPrevious"] = true;
      map["CanPlay"] = true;
      map["CanPause"] = true;
      // Goes with handleMessage, where Seek and SetPosition are answered but do nothing.
      map["CanSeek"] = false;
      map["CanControl"] = true;
    }
    return map;
  }

  // Serves Get, GetAll and Set. GetAll needs just an interface, so it is handled before the
  // property name is checked; Get and Set pass that check first.
  bool HandleProperties(const QDBusMessage& message, const QDBusConnection& connection) {
    const QList<QVariant> args = message.arguments();
    const QString interface = args.isEmpty() ? QString() : args[0].toString();
    const QVariantMap all = Properties(interface, shell_.MediaState());
    const QString member = message.member();
    // Sends the error and returns true, so that each failing branch can answer and mark the
    // message as handled in one statement.
    const auto error = [&](const QString& name, const QString& text) {
      connection.send(message.createErrorReply(name, text));
      return true;
    };
    if (member == "GetAll") {
      if (all.isEmpty())
        return error("org.freedesktop.DBus.Error.UnknownInterface", "No interface " + interface);
      connection.send(message.createReply(QVariant::fromValue(all)));
      return true;
    }
    const QString property = args.size() > 1 ? args[1].toString() : QString();
    if (!all.contains(property))
      return error("org.freedesktop.DBus.Error.UnknownProperty", "No property " + property);
    if (member == "Get") {
      // Get's result is declared as a variant, so the value is wrapped in QDBusVariant; sent bare,
      // it would go out with its own type.
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(all[property]))));
      return true;
    }
    if (member == "Set" && args.size() > 2) {
      // The new value arrives wrapped in a variant and has to be unwrapped before it can be
      // converted.
      const QVariant value = qvariant_cast<QDBusVariant>(args[2]).variant();
      if (interface == kPlayer && property == "Volume") {
        bool ok = false;
        const double volume = value.toDouble(&ok);
        if (!ok) return error("org.freedesktop.DBus.Error.InvalidArgs", "Volume is a number");
        shell_.SetVolume(PlayerVolume(volume));
        connection.send(message.createReply());
        // Announces the new volume now instead of at the next timer tick. As last_ is updated too,
        // the tick does not report it again.
        ReportChanges();
        return true;
      }
      if (interface == kPlayer && property == "LoopStatus") {
        // An empty list marks a name that is not a loop status, so the shell is left alone and the
        // caller gets an error.
        const std::vector<int> commands = LoopStatusCommands(value.toString().toStdString());
        if (commands.empty())
          return error("org.freedesktop.DBus.Error.InvalidArgs",
                       "LoopStatus is None, Track or Playlist");
        // Run here and not through the event loop as in Act, so that they come before the reply
        // and before ReportChanges looks at the state.
        for (int command : commands) shell_.Execute(command);
        connection.send(message.createReply());
        ReportChanges();
        return true;
      }
      if (interface == kPlayer && property == "Rate") {  // only 1.0 is there: kept as it is
        connection.send(message.createReply());
        return true;
      }
      // Reached only for names that exist in the map, so the property is real but cannot be
      // written.
      return error("org.freedesktop.DBus.Error.PropertyReadOnly", property + " is read-only");
    }
    return error("org.freedesktop.DBus.Error.UnknownMethod", "No method " + member);
  }

  // Tells the bus which of the player's changing properties changed since the last look.
  void ReportChanges() {
    const ShellMediaState now = shell_.MediaState();
    QVariantMap changed;
    // One side is made a std::string so that the names are compared by their text.
    if (PlaybackStatusName(now) != std::string(PlaybackStatusName(last_)))
      changed["PlaybackStatus"] = QString::fromLatin1(PlaybackStatusName(now));
    // Any of these three changes sends the whole metadata map, since clients receive it as one
    // property.
    if (now.file != last_.file || now.title != last_.title || now.lengthMs != last_.lengthMs)
      changed["Metadata"] = Metadata(now);
    if (now.volume != last_.volume) changed["Volume"] = MediaVolume(now.volume);
    if (LoopStatusName(now) != std::string(LoopStatusName(last_)))
      changed["LoopStatus"] = QString::fromLatin1(LoopStatusName(now));
    // Stored even when nothing is sent. The position changes constantly while playing and is left
    // out of the signal; clients read it with Get.
    last_ = now;
    if (changed.isEmpty()) return;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kProperties, "PropertiesChanged");
    // The arguments are the interface, the changed properties with their new values, and the names
    // of properties changed without a value. The last list is empty because the values are always
    // sent along.
    signal << kPlayer << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
  }

  Shell& shell_;
  // The bus name actually obtained, or empty if registration did not succeed.
  QString name_;
  // The state as of the last ReportChanges, against which the next one compares.
  ShellMediaState last_;
  QTimer timer_;
};

Mpris::Mpris(Shell& shell) : object_(std::make_unique<Object>(shell)) {}
// Defined here because destroying the unique_ptr needs the complete Object type, which the header
// only declares.
Mpris::~Mpris() = default;

bool Mpris::Registered() const {
  return object_->Registered();
}

}  // namespace zelko_qt
