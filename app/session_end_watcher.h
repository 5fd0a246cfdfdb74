// SessionEndWatcher: turns the signals that end a session (SIGTERM, SIGHUP)
// into a call on the main thread, so the run ends by the normal shutdown.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace rowdesk {

// Blocks SIGTERM and SIGHUP in the calling thread and in every thread it
// starts later, so that they wait to be read by a SessionEndWatcher instead
// of ending the process. Call it first thing in main, before any thread
// exists.
void BlockSessionEndSignals();

class SessionEndWatcher : public QObject {
  Q_OBJECT

 public:
  // Calls `onEnd` from the event loop for each arrival of SIGTERM or SIGHUP
  // (several pending signals count once). When the signals cannot be read
  // through a descriptor, they are unblocked again and keep their default
  // action.
  explicit SessionEndWatcher(std::function<void()> onEnd, QObject* parent = nullptr);
  ~SessionEndWatcher() override;

  bool Watching() const { return fd_ >= 0; }

 private:
  void ReadSignals();

  std::function<void()> onEnd_;
  int fd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace rowdesk
