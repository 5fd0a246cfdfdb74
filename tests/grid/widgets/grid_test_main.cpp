// Runs the grid's tests inside a QApplication that reports an exception
// escaping an event handler the way the program's application object does:
// one modal error box with the exception's message, after which the run goes
// on with the active window and the focus as before. Tests watch the boxes
// with BoxWatcher; ErrorsReported() lists every message reported.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "data/exception.h"
#include "tests/grid/widgets/guarded_application.h"

namespace rowdesk::testing {

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const Abort&) {
    return true;
  } catch (const Exception& error) {
    Report(error);
    return true;
  }
}

void GuardedApplication::Report(const Exception& error) {
  errors_.push_back(error.Message());
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  const QPointer<QWidget> active = QApplication::activeWindow();
  const QPointer<QWidget> focus = QApplication::focusWidget();
  QMessageBox box(QMessageBox::Critical, QStringLiteral("rowdesk_grid_tests"),
                  QString::fromStdString(error.Message()), QMessageBox::Ok, active.data());
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  // A test that watches no boxes must not hang on one.
  QTimer::singleShot(3000, &box, [&box] { box.reject(); });
  box.exec();
  if (active) active->activateWindow();
  if (focus) focus->setFocus(Qt::OtherFocusReason);
}

}  // namespace rowdesk::testing

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  rowdesk::testing::GuardedApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
