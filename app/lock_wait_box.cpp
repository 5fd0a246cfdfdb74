#include "app/lock_wait_box.h"

#include <QApplication>
#include <QPushButton>

namespace rowdesk {

LockWaitBox::~LockWaitBox() { delete box_.data(); }

bool LockWaitBox::Waiting(std::chrono::milliseconds waited) noexcept {
  active_ = true;
  try {
    if (!stopped_ && box_ == nullptr && waited >= kShowAfter) show();
    // Until the box shows, nothing the user does reaches the window: the
    // write is half done. The modal box then keeps input to itself.
    QCoreApplication::processEvents(box_ != nullptr ? QEventLoop::AllEvents
                                                    : QEventLoop::ExcludeUserInputEvents);
  } catch (...) {
    // Nothing may escape into the engine; a failure here ends the wait.
    stopped_ = true;
  }
  return !stopped_;
}

void LockWaitBox::WaitOver() noexcept {
  delete box_.data();
  stopped_ = false;
  active_ = false;
}

void LockWaitBox::show() {
  box_ = new QProgressDialog(QString::fromUtf8(kWaitingText), QString::fromUtf8(kStopText), 0, 0,
                             QApplication::activeWindow());
  box_->setObjectName(QStringLiteral("lockWaitBox"));
  box_->setWindowTitle(title_);
  box_->setWindowModality(Qt::ApplicationModal);
  box_->setMinimumDuration(0);
  box_->setAutoReset(false);
  box_->setAutoClose(false);
  QObject::connect(box_.data(), &QProgressDialog::canceled, [this] { stopped_ = true; });
  box_->show();
}

}  // namespace rowdesk
