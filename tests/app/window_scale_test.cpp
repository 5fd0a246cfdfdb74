// The main window's size and font on a screen of another density. The ctest
// entries app_window_scale_* run this test with QT_SCALE_FACTOR set and give
// the expected device sizes in ROWDESK_EXPECT_CLIENT ("780x551") and
// ROWDESK_EXPECT_FONT_PX ("15"); without them the screen is at 96 pixels per
// inch.
#include <gtest/gtest.h>

#include "tests/support/qt_printers.h"

#include <QDir>
#include <QFontInfo>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include "app/application.h"
#include "app/form2.h"
#include "app/startup.h"
#include "grid/widgets/grid.h"
#include "tests/support/box_watcher.h"
#include "tools/sample_data.h"

namespace rowdesk {
namespace {

QSize ExpectedClientSize() {
  const QByteArray text = qgetenv("ROWDESK_EXPECT_CLIENT");
  if (text.isEmpty()) return {624, 441};
  const QList<QByteArray> parts = text.split('x');
  return {parts.value(0).toInt(), parts.value(1).toInt()};
}

int ExpectedFontPixels() {
  const QByteArray text = qgetenv("ROWDESK_EXPECT_FONT_PX");
  return text.isEmpty() ? 12 : text.toInt();
}

TEST(WindowScaleTest, TheClientAreaAndFontFollowTheScreensDensity) {
  Application* app = Application::Instance();
  ASSERT_NE(app, nullptr);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  CreateSampleDatabase(dir.filePath("db1.sqlite").toStdString());
  testing::BoxWatcher boxes;

  QSize logical;
  QSize device;
  QSize gridDevice;
  int fontLogical = 0;
  qreal ratio = 0;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    Form* form = app->MainForm();
    if (form == nullptr || !form->isVisible()) return;
    poll.stop();
    logical = form->size();
    ratio = form->devicePixelRatioF();
    // A picture of the window has one pixel per device pixel of its client area.
    device = form->grab().size();
    if (auto* form2 = dynamic_cast<Form2*>(form)) gridDevice = form2->grid1->grab().size();
    fontLogical = QFontInfo(form->font()).pixelSize();
    form->close();
  });
  poll.start();
  StartOptions options;
  options.connectionString =
      "Provider=SQLite;Data Source=" + dir.filePath("db1.sqlite").toStdString();
  ASSERT_EQ(RunRowdesk(*app, options), 0);
  EXPECT_TRUE(boxes.Boxes().empty());

  // Sizes are stated in logical pixels; the platform scales them.
  EXPECT_EQ(logical, QSize(624, 441));
  EXPECT_EQ(device, ExpectedClientSize()) << "device pixel ratio " << ratio;
  EXPECT_EQ(gridDevice, ExpectedClientSize());
  EXPECT_EQ(fontLogical, 12);
  EXPECT_EQ(qRound(fontLogical * ratio), ExpectedFontPixels());
}

}  // namespace
}  // namespace rowdesk
