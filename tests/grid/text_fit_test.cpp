// Texts fitted to their room: a number that does not fit is marked as cut,
// or hidden behind "#", and never reads as another number; a sentence is
// cut between words only. The measure here gives every character one unit,
// except where a case says otherwise.
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "grid/text_fit.h"

namespace rowdesk {
namespace {

int OneUnitEach(const QString& text) { return static_cast<int>(text.size()); }

// Wide digits: "#" and the mark are one unit, everything else two, so that
// the number of characters and their width differ.
int WideDigits(const QString& text) {
  int width = 0;
  for (const QChar c : text) width += (c == u'#' || c == QChar(kCutMark)) ? 1 : 2;
  return width;
}

std::string Std(const QString& text) { return text.toStdString(); }

TEST(TextFit, ANumberThatDoesNotFitIsCutInItsFractionOrHidden) {
  struct Case {
    const char* text;
    const char* point;
    int available;
    const char* shown;
  };
  const std::vector<Case> cases{
      {"12345.678901234", ".", 15, "12345.678901234"},  // fits: whole
      {"12345.678901234", ".", 14, "12345.6789012…"},
      {"12345.678901234", ".", 9, "12345.67…"},
      {"12345.678901234", ".", 7, "12345.…"},  // the integer part and the point
      {"12345.678901234", ".", 6, "######"},   // not even that: hidden
      {"0.142857142857143", ".", 11, "0.14285714…"},
      {"-0.5", ".", 3, "###"},
      {"-12.25", ".", 5, "-12.…"},
      {"123456789", ".", 8, "########"},  // an integer never loses a digit
      {"123456789", ".", 0, "#"},
      {"12345,678", ",", 8, "12345,6…"},  // the locale's point
      {"12345.678", ",", 8, "12345.6…"},  // a stored text with "."
      {"1.23456789012346e+20", ".", 10, "1.234…e+20"},
      {"1.5e+300", ".", 6, "######"},
      {"1e+20", ".", 4, "####"},
      {"1234.50", ".", 6, "1234.…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.available));
    const QString shown = FitNumberText(QString::fromUtf8(c.text), QString::fromUtf8(c.point),
                                        OneUnitEach, c.available);
    EXPECT_EQ(Std(shown), c.shown);
    if (shown != QString::fromUtf8(c.text) && c.available > 0) {
      EXPECT_LE(OneUnitEach(shown), c.available);
    }
  }
}

TEST(TextFit, ANumberIsFittedByItsWidthNotByItsLength) {
  // Digits two units wide: "12345." is 12 units, each digit 2 more, the mark 1.
  EXPECT_EQ(Std(FitNumberText("12345.678", u".", WideDigits, 17)), "12345.67…");
  EXPECT_EQ(Std(FitNumberText("12345.678", u".", WideDigits, 16)), "12345.6…");
  EXPECT_EQ(Std(FitNumberText("12345.678", u".", WideDigits, 12)), "############");
  EXPECT_EQ(Std(FitNumberText("12345.678", u".", WideDigits, 18)), "12345.678");
}

TEST(TextFit, ASentenceIsCutBetweenWordsWithTheMark) {
  const QString sentence = QStringLiteral(
      "Loading rows: 1,200 read (40 %). Sorting, grouping and filtering cover the rows read so "
      "far until all are read.");
  struct Case {
    int available;
    const char* shown;
  };
  const std::vector<Case> cases{
      {1000,
       "Loading rows: 1,200 read (40 %). Sorting, grouping and filtering cover the rows "
       "read so far until all are read."},
      {60, "Loading rows: 1,200 read (40 %). Sorting, grouping and…"},
      {50, "Loading rows: 1,200 read (40 %). Sorting…"},  // no comma before the mark
      {40, "Loading rows: 1,200 read (40 %)…"},           // no full stop either
      {14, "Loading rows…"},
      {7, "…"},  // not even the first word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.available);
    const QString shown = ElideAtWord(sentence, OneUnitEach, c.available);
    EXPECT_EQ(Std(shown), c.shown);
    EXPECT_LE(OneUnitEach(shown), c.available);
  }
}

TEST(TextFit, AWordJoinedByAHyphenOrASlashStaysWhole) {
  EXPECT_EQ(Std(ElideAtWord("is read-only now", OneUnitEach, 12)), "is…");
  EXPECT_EQ(Std(ElideAtWord("open a/b/c.sqlite now", OneUnitEach, 16)), "open…");
}

TEST(TextFit, TextWithoutBlanksIsCutBetweenItsIdeographs) {
  // 张家村 and 李家村: a line may break between any two of them.
  EXPECT_EQ(Std(ElideAtWord(QStringLiteral("村名 = 张家村李家村"), OneUnitEach, 9)),
            "村名 = 张家村…");
}

}  // namespace
}  // namespace rowdesk
