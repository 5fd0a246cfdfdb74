// PaintCounter: counts the paint events a widget receives, for tests and
// benchmarks that check a window went on painting.
#pragma once

#include <QEvent>
#include <QObject>

namespace rowdesk::testing {

class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace rowdesk::testing
