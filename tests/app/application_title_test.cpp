#include "app/application_title.h"

#include <gtest/gtest.h>

#include "tests/support/qt_printers.h"

namespace rowdesk {
namespace {

struct TitleCase {
  const char* path;
  const char* title;
};

class ApplicationTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ApplicationTitleTest, FollowsTheFileNameRule) {
  EXPECT_EQ(ApplicationTitle(QString::fromUtf8(GetParam().path)),
            QString::fromUtf8(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationTitleTest,
    ::testing::Values(
        // Cut at the first dot, first character kept, the rest lower case.
        TitleCase{"SALES.REPORT.EXE", "Sales"}, TitleCase{"viewer.exe", "viewer"},
        TitleCase{"/usr/bin/rowdesk", "rowdesk"}, TitleCase{"/opt/App/ROWDESK", "Rowdesk"},
        // Only what follows the last '/' counts, even when directories hold dots.
        TitleCase{"/home/a.b/Tool.v2/X.Y", "X"}, TitleCase{"./rowdesk", "rowdesk"},
        // The first character is never changed, even when it is lower case.
        TitleCase{"mYAPP", "myapp"}, TitleCase{"_ABC", "_abc"}, TitleCase{"9LIVES.bin", "9lives"},
        // Nothing before the dot, or nothing at all, gives an empty title.
        TitleCase{".hidden", ""}, TitleCase{"/dir/", ""}, TitleCase{"", ""},
        // Unicode letters are lowered too; a first character beyond the BMP stays whole.
        TitleCase{"ÄPFEL.EXE", "Äpfel"}, TitleCase{"ÉCOLE", "École"}, TitleCase{"ΔΕΛΤΑ", "Δελτα"},
        TitleCase{"𝐀BC", "𝐀bc"}));

}  // namespace
}  // namespace rowdesk
