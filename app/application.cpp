#include "app/application.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdio>

#include "app/application_title.h"
#include "app/exception_text.h"
#include "app/form.h"
#include "app/shown_text.h"
#include "data/connection.h"
#include "data/exception.h"
#include "grid/load_pump.h"
#include "grid/widgets/grid.h"

namespace rowdesk {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv),
      title_(ApplicationTitle(QCoreApplication::applicationFilePath())),
      registry_(ComponentRegistry::Standard()),
      lockWait_(std::make_unique<LockWaitBox>(title_)),
      loadPump_(std::make_unique<LoadPump>()) {
  // Closing the main window ends the run through Terminate, never because
  // the last visible window (an error box, say) went away.
  setQuitOnLastWindowClosed(false);
}

Application::~Application() { Shutdown(); }

Application* Application::Instance() {
  return qobject_cast<Application*>(QCoreApplication::instance());
}

QString Application::ExecutableName() const {
  return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

Form& Application::CreateForm(std::unique_ptr<Form> form, Form*& reference,
                              const FormBuildOptions& options) {
  Form* const built = form.get();
  reference = built;
  forms_.push_back(std::move(form));
  try {
    const std::string text = FormDescriptionText(built->ClassName());
    const FormEntry root = ParseFormDescription(text, std::string(built->ClassName()) + ".form");
    FormReader reader(*built, options.registry != nullptr ? *options.registry : registry_);
    reader.Read(root);
    for (const PropertyOverride& change : options.overrides) {
      reader.Override(change.component, change.property, change.value);
    }
    // Writes that wait for a lock show it, and a table shows its first rows
    // at once while the rest is read in steps.
    for (const std::unique_ptr<Component>& component : built->Components()) {
      if (auto* connection = dynamic_cast<Connection*>(component.get())) {
        connection->SetLockWait(lockWait_.get());
        connection->SetLoadScheduler(loadPump_.get());
      }
    }
    LoadContext context;
    context.handleException = [this, built] { HandleException(built); };
    context.requestPassword = options.requestPassword;
    reader.Load(context);
    // The grids' navigator hints stay up for the run's hint hide pause.
    for (const std::unique_ptr<Component>& component : built->Components()) {
      if (auto* grid = dynamic_cast<Grid*>(component.get())) {
        grid->SetHintHidePause(hints_.hintHidePause);
      }
    }
  } catch (...) {
    // The window goes with every component created so far; nothing of it
    // has been shown.
    forms_.pop_back();
    reference = nullptr;
    throw;
  }
  if (mainForm_ == nullptr) {
    mainForm_ = built;
    built->SetCloseHandler([this] { Terminate(); });
  }
  return *built;
}

void Application::Run() {
  if (mainForm_ == nullptr || terminated_) return;
  mainForm_->show();
  while (!terminated_) {
    try {
      exec();
      // The loop also ends when something else asks Qt to quit; the run ends
      // with it.
      terminated_ = true;
    } catch (...) {
      HandleException(this);
    }
  }
}

void Application::Terminate() {
  terminated_ = true;
  QCoreApplication::exit(0);
}

void Application::EndSession() {
  if (lockWait_->Active()) {
    // A write waits for a lock: it gives up first (the record keeps its
    // values), and the session then ends as usual, which saves the record
    // if it can.
    lockWait_->Stop();
    QTimer::singleShot(0, this, [this] { EndSession(); });
    return;
  }
  if (mainForm_ != nullptr && !terminated_) mainForm_->SessionEnding();
  Terminate();
}

void Application::Shutdown() {
  while (!forms_.empty()) forms_.pop_back();
  mainForm_ = nullptr;
  terminated_ = false;
}

void Application::HandleException(QObject* sender) {
  (void)sender;
  const std::exception_ptr error = std::current_exception();
  if (!error) return;
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  try {
    std::rethrow_exception(error);
  } catch (const Abort&) {
    // A silent abort: nothing to report.
  } catch (const Exception& own) {
    ShowException(own);
  } catch (...) {
    ShowLastChanceError(error);
  }
}

void Application::ShowException(const std::exception& error) {
  // A name repeated in the message cannot turn the rest of it around.
  const QString text =
      WithDirectionControlsShown(QString::fromStdString(WithFullStop(ErrorBoxMessage(error))));
  const QPointer<QWidget> active = QApplication::activeWindow();
  const QPointer<QWidget> focus = QApplication::focusWidget();
  QMessageBox box(QMessageBox::Critical, title_, text, QMessageBox::Ok, active.data());
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  if (active) active->activateWindow();
  if (focus) focus->setFocus(Qt::OtherFocusReason);
}

void Application::ShowLastChanceError(std::exception_ptr error) {
  const QString text =
      QString::fromStdString(LastChanceText(error, ExecutableName().toStdString()));
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), text,
                  QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    try {
      HandleException(receiver);
    } catch (...) {
      // The report itself failed (no memory for the box): the run goes on.
      std::fputs("rowdesk: an error could not be reported\n", stderr);
    }
    return true;
  }
}

}  // namespace rowdesk
