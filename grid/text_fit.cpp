#include "grid/text_fit.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <vector>

namespace rowdesk {

namespace {

// The largest index of `candidates` (ascending lengths) whose text fits, or
// -1. The texts' widths grow with the index, so the search halves.
template <class MakeText>
qsizetype LongestFitting(qsizetype count, const MakeText& make, const TextWidth& width,
                         int available) {
  qsizetype low = 0;
  qsizetype high = count - 1;
  qsizetype found = -1;
  while (low <= high) {
    const qsizetype middle = low + (high - low) / 2;
    if (width(make(middle)) <= available) {
      found = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return found;
}

// "#" as often as it fits in `available`, at least once.
QString Hashes(const TextWidth& width, int available) {
  const int one = width(QStringLiteral("#"));
  if (one <= 0 || available < one) return QStringLiteral("#");
  qsizetype count = available / one;
  while (count > 1 && width(QString(count, u'#')) > available) --count;
  return QString(count, u'#');
}

// Where a number's exponent starts ("e" or "E" after a digit); the text's
// size when it has none.
qsizetype ExponentStart(const QString& text) {
  for (qsizetype i = 1; i < text.size(); ++i) {
    if ((text[i] == u'e' || text[i] == u'E') && text[i - 1].isDigit()) return i;
  }
  return text.size();
}

// Whether a script writes its words without blanks between them, so that a
// line may break between any two of its characters.
bool WrittenWithoutBlanks(QChar c) {
  switch (c.script()) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Thai:
      return true;
    default:
      return false;
  }
}

// Whether a cut before `position` falls between words: after a blank, or
// beside a character of a script written without blanks. A break that the
// line rules allow inside a word (after a hyphen or a slash) is no such cut.
bool BetweenWords(const QString& text, qsizetype position) {
  const QChar before = text[position - 1];
  return before.isSpace() || WrittenWithoutBlanks(before) ||
         (position < text.size() && WrittenWithoutBlanks(text[position]));
}

// The beginning of `text` up to `position` with "…" after it, the blanks
// and the punctuation that would stand before the mark dropped.
QString CutAt(const QString& text, qsizetype position) {
  qsizetype end = position;
  while (end > 0) {
    const QChar last = text[end - 1];
    if (!last.isSpace() && last != u',' && last != u';' && last != u':' && last != u'.') break;
    --end;
  }
  return text.left(end) + QChar(kCutMark);
}

}  // namespace

QString FitNumberText(const QString& text, QStringView decimalPoint, const TextWidth& width,
                      int available) {
  if (width(text) <= available) return text;
  const qsizetype exponent = ExponentStart(text);
  qsizetype point = decimalPoint.isEmpty() ? -1 : text.indexOf(decimalPoint);
  qsizetype pointSize = decimalPoint.size();
  if (point < 0 || point >= exponent) {
    point = text.indexOf(u'.');
    pointSize = 1;
  }
  if (point < 0 || point >= exponent) return Hashes(width, available);
  // The integer part, the point and `digits` digits of the fraction, cut.
  const QString tail = QChar(kCutMark) + text.mid(exponent);
  const qsizetype fractionStart = point + pointSize;
  const qsizetype fractionDigits = exponent - fractionStart;
  const auto shortened = [&](qsizetype digits) { return text.left(fractionStart + digits) + tail; };
  // Every digit but one at most: the whole fraction would be the whole text.
  const qsizetype digits = LongestFitting(fractionDigits, shortened, width, available);
  return digits >= 0 ? shortened(digits) : Hashes(width, available);
}

QString ElideAtWord(const QString& text, const TextWidth& width, int available) {
  if (width(text) <= available) return text;
  std::vector<qsizetype> cuts;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
  for (qsizetype position = finder.toNextBoundary(); position > 0 && position < text.size();
       position = finder.toNextBoundary()) {
    if (BetweenWords(text, position)) cuts.push_back(position);
  }
  const auto shortened = [&](qsizetype index) {
    return CutAt(text, cuts[static_cast<std::size_t>(index)]);
  };
  const qsizetype found =
      LongestFitting(static_cast<qsizetype>(cuts.size()), shortened, width, available);
  return found >= 0 ? shortened(found) : QString(QChar(kCutMark));
}

}  // namespace rowdesk
