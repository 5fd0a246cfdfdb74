// Runs the tests of the grid's logic: no widgets and no display, only a
// core application for the timers that the navigator's rules use.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
