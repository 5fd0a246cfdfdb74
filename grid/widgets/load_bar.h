// LoadBar: the band under a grid's rows while its table's rows are still
// being read, while a long arrangement of the rows runs in the background,
// and when the grid shows only part of the table's rows. While
// reading: how many rows have arrived and, when known, how far reading has
// come, with the button "Stop loading". After reading was stopped or failed:
// that only the first rows are shown, until a refresh reads them all.
// A text too long for the band is cut between words with "…", and the whole
// text is the hint of the band's text.
//
// Child widgets, by objectName: "loadText", "loadProgress", "stopLoading".
#pragma once

#include <QFrame>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace rowdesk {

class LoadBar : public QFrame {
  Q_OBJECT

 public:
  static constexpr const char* kStopText = "Stop loading";

  explicit LoadBar(QWidget* parent = nullptr);
  ~LoadBar() override;

  // Shows reading under way: `records` read so far, `fraction` of the table
  // (negative: unknown), and whether the rows are sorted, grouped or
  // filtered (they then show only the records read so far).
  void ShowLoading(int records, double fraction, bool arranged);
  // Shows that the rows are being arranged (`text`: what is done to them),
  // how far along not being known.
  void ShowArranging(const QString& text);
  // Shows that only the first `records` of the table's rows are there.
  void ShowPartial(int records);
  // The height the bar needs in the grid's font.
  int PreferredHeight() const;

  // The band's text as shown (cut when it does not fit), with the whole
  // text as its hint while it is cut.
  QLabel* TextLabel() const;
  // The whole text the band says.
  QString Text() const;
  QProgressBar* Progress() const { return progress_; }
  QPushButton* StopButton() const { return stop_; }

  // The user pressed "Stop loading".
  std::function<void()> stopRequested;

 private:
  class TextLine;
  TextLine* text_;
  QProgressBar* progress_;
  QPushButton* stop_;
};

}  // namespace rowdesk
