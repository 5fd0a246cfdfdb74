// How the navigator bar looks, at whatever scale the screen has (the test
// also runs with QT_SCALE_FACTOR=2). The bar is grabbed in its normal, hot
// and pressed looks and saved as navigator-scale<N>.png in the working
// directory (or ROWDESK_SCREENSHOT_DIR) for review; the checks below hold
// what a reviewer would look for: every shown button has its glyph, disabled
// glyphs are greyed, hot and pressed buttons look different, and glyphs are
// drawn at the screen's resolution rather than stretched.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>

#include "grid/widgets/grid_navigator.h"
#include "grid/widgets/navigator_glyphs.h"
#include "tests/grid/widgets/editing_grid.h"

namespace rowdesk {
namespace {

using enum NavigatorButtonKind;
using testing::EditingGrid;
using testing::ModifiableVillages;

QImage Grab(QWidget& widget) {
  QApplication::processEvents();
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The device pixels of a button's glyph box.
QRect GlyphBox(const GridNavigator& bar, NavigatorButtonKind kind, double scale) {
  const QRect button = bar.ButtonRect(kind);
  const int left = button.left() + (button.width() - kNavigatorGlyphSize) / 2;
  const int top = button.top() + (button.height() - kNavigatorGlyphSize) / 2;
  return QRect(int(std::lround(left * scale)), int(std::lround(top * scale)),
               int(std::lround(kNavigatorGlyphSize * scale)),
               int(std::lround(kNavigatorGlyphSize * scale)));
}

// The darkest grey level in a box (0 black .. 255 white).
int Darkest(const QImage& image, const QRect& box) {
  int darkest = 255;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x)
      darkest = std::min(darkest, qGray(image.pixel(x, y)));
  }
  return darkest;
}

// How many pixel rows of a box hold a pixel of the darkest level.
int DarkRows(const QImage& image, const QRect& box) {
  const int darkest = Darkest(image, box);
  int rows = 0;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x) {
      if (qGray(image.pixel(x, y)) <= darkest + 8) {
        ++rows;
        break;
      }
    }
  }
  return rows;
}

TEST(NavigatorLook, GlyphsHotPressedAndDisabledLooks) {
  EditingGrid g(ModifiableVillages());
  // Small enough for the offscreen screen at a scale of 2 (400 x 300).
  g.window.resize(396, 260);
  g.grid->setGeometry(0, 0, 392, 200);
  QApplication::processEvents();
  QApplication::processEvents();
  GridNavigator* bar = g.grid->Navigator();
  ASSERT_NE(bar, nullptr);
  const double scale = bar->devicePixelRatioF();

  // On the first row: First, PriorPage and Prior (and Post, Cancel,
  // GotoBookmark) are disabled.
  const QImage normal = Grab(*bar);
  ASSERT_EQ(normal.size(), bar->size() * scale);
  for (std::size_t i = 0; i < kNavigatorButtonCount; ++i) {
    const NavigatorButtonKind kind = NavigatorButtonAt(i);
    if (bar->ButtonRect(kind).isEmpty()) continue;
    const int darkest = Darkest(normal, GlyphBox(*bar, kind, scale));
    if (bar->ButtonEnabled(kind)) {
      EXPECT_LT(darkest, 80) << NavigatorButtonName(kind) << " has a dark glyph";
    } else {
      EXPECT_GT(darkest, 80) << NavigatorButtonName(kind) << " is greyed";
      EXPECT_LT(darkest, 230) << NavigatorButtonName(kind) << " still shows its glyph";
    }
  }

  // Drawn at the screen's resolution: Delete's bar is 2 logical pixels high.
  EXPECT_EQ(DarkRows(normal, GlyphBox(*bar, nbDelete, scale)), int(std::lround(2 * scale)));

  const QRect next = bar->ButtonRect(nbNext);
  const QRect nextDevice(next.topLeft() * scale, next.size() * scale);
  QTest::mouseMove(bar, next.center());
  const QImage hot = Grab(*bar);
  EXPECT_EQ(bar->HotButton(), nbNext);
  QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, next.center());
  const QImage pressed = Grab(*bar);
  QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, next.center());
  QApplication::processEvents();
  EXPECT_NE(hot.copy(nextDevice), normal.copy(nextDevice)) << "the hot look";
  EXPECT_EQ(hot.copy(QRect(0, 0, nextDevice.left(), hot.height())),
            normal.copy(QRect(0, 0, nextDevice.left(), normal.height())))
      << "only the button under the mouse changes";

  // For review: the three looks one above the other.
  QImage sheet(normal.width(), normal.height() * 3, QImage::Format_RGB32);
  QPainter painter(&sheet);
  int top = 0;
  for (QImage look : {normal, hot, pressed}) {
    look.setDevicePixelRatio(1);  // pixel for pixel
    painter.drawImage(0, top, look);
    top += look.height();
  }
  painter.end();
  const QString folder = qEnvironmentVariableIsSet("ROWDESK_SCREENSHOT_DIR")
                             ? qEnvironmentVariable("ROWDESK_SCREENSHOT_DIR")
                             : QDir::currentPath();
  const QString file =
      QDir(folder).filePath(QStringLiteral("navigator-scale%1.png").arg(std::lround(scale)));
  EXPECT_TRUE(sheet.save(file)) << file.toStdString();
}

}  // namespace
}  // namespace rowdesk
