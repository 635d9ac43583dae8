// The player on the session bus as an MPRIS 2 media player (org.mpris.MediaPlayer2 and its
// .Player interface), so that media keys and the desktop's media controls drive it. Without a
// session bus it does nothing and says nothing.
#pragma once

#include <memory>

class Shell;

namespace zelko_qt {

class Mpris {
 public:
  // Registers on the session bus as org.mpris.MediaPlayer2.zelko (another running copy has that
  // name: org.mpris.MediaPlayer2.zelko.instance<pid>) and reports changes while it lives.
  explicit Mpris(Shell& shell);
  ~Mpris();
  Mpris(const Mpris&) = delete;
  Mpris& operator=(const Mpris&) = delete;

  bool Registered() const;

  class Object;

 private:
  std::unique_ptr<Object> object_;
};

}  // namespace zelko_qt
