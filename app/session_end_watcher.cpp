/*
 * Routes SIGTERM and SIGHUP into the Qt event loop. BlockSessionEndSignals must run first, so the
 * signals stay pending; the watcher then opens a signalfd for the same set, and a QSocketNotifier
 * calls ReadSignals whenever that descriptor becomes readable.
 */
#include "app/session_end_watcher.h"

#include <QSocketNotifier>

#include <csignal>

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace rowdesk {

namespace {

sigset_t SessionEndSignals() {
  sigset_t endSignals;
  sigemptyset(&endSignals);
  sigaddset(&endSignals, SIGTERM);
  sigaddset(&endSignals, SIGHUP);
  return endSignals;
}

}  // namespace

void BlockSessionEndSignals() {
  const sigset_t endSignals = SessionEndSignals();
  pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
}

SessionEndWatcher::SessionEndWatcher(std::function<void()> onEnd, QObject* parent)
    : QObject(parent), onEnd_(std::move(onEnd)) {
  const sigset_t endSignals = SessionEndSignals();
  // Non-blocking, so draining in ReadSignals stops when no signal is left instead of stalling the
  // event loop.
  fd_ = signalfd(-1, &endSignals, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) {
    // Nothing would read the blocked signals, so they get their default action back.
    pthread_sigmask(SIG_UNBLOCK, &endSignals, nullptr);
    return;
  }
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &SessionEndWatcher::ReadSignals);
}

SessionEndWatcher::~SessionEndWatcher() {
  delete notifier_;
  if (fd_ >= 0) ::close(fd_);
}

void SessionEndWatcher::ReadSignals() {
  bool received = false;
  signalfd_siginfo info;
  while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) received = true;
  if (received && onEnd_) onEnd_();
}

}  // namespace rowdesk
