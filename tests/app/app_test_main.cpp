// Runs the application tests inside rowdesk's own application object, so that
// events are delivered through its exception guard exactly as in the program.
#include <gtest/gtest.h>

#include "app/application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  rowdesk::Application app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
