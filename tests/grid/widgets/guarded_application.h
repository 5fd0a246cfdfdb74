// GuardedApplication: the grid tests' application object. Like the
// program's, it catches an exception of the system's classes escaping an
// event handler and reports it in one modal box; it also keeps the messages,
// so that a test can tell that an error was reported and how many times.
#pragma once

#include <QApplication>
#include <string>
#include <vector>

namespace rowdesk {
class Exception;
}

namespace rowdesk::testing {

class GuardedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override;

  // Every message reported so far, in order.
  const std::vector<std::string>& ErrorsReported() const { return errors_; }
  void ClearErrors() { errors_.clear(); }
  static GuardedApplication& Instance() { return *static_cast<GuardedApplication*>(qApp); }

 private:
  void Report(const Exception& error);
  std::vector<std::string> errors_;
};

}  // namespace rowdesk::testing
