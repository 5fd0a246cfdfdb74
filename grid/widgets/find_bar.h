// FindBar: the band under a grid's rows (below the filter box and the load
// bar) in which the user looks for a text in the cells. From left to right:
// a button that closes the bar, the line in which the text is typed, the
// buttons "previous" and "next", and a note on how the search stands
// ("Searching...", "Not found", that it went round the rows). The bar shows
// what it is told and reports each use of its parts through its callbacks;
// the grid's find controls run the search. Keys in the line: Enter and F3
// find the next match, Shift+Enter and Shift+F3 the previous one, Escape
// closes the bar.
//
// The bar also keeps the timer that paces a search running in steps: while
// it runs, stepDue is called from the message loop, one step at a time,
// with the window's input handled in between.
//
// Child widgets, by objectName: "findText", "previousButton", "nextButton",
// "findNote", "closeFind".
#pragma once

#include <QBasicTimer>
#include <QFrame>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace rowdesk {

class FindBar : public QFrame {
  Q_OBJECT

 public:
  static constexpr const char* kSearchingText = "Searching...";
  static constexpr const char* kNotFoundText = "Not found";
  static constexpr const char* kWrappedForwardText = "Passed the end; went on from the top";
  static constexpr const char* kWrappedBackwardText = "Passed the top; went on from the end";

  explicit FindBar(QWidget* parent = nullptr);
  ~FindBar() override;

  QLineEdit* TextEdit() const { return edit_; }
  QToolButton* PreviousButton() const { return previous_; }
  QToolButton* NextButton() const { return next_; }
  QToolButton* CloseButton() const { return close_; }
  QLabel* NoteLabel() const { return note_; }
  // The text typed in the line.
  QString Text() const;
  // Shows a note beside the buttons (empty: none); `failed` marks the line
  // as a text that nothing matches.
  void ShowNote(const QString& note, bool failed);
  QString Note() const;
  // The height the bar needs in the grid's font.
  int PreferredHeight() const;

  // Starts (or keeps) calling stepDue from the message loop; stops it.
  void StartSteps();
  void StopSteps();
  bool Stepping() const { return stepTimer_.isActive(); }

  // Reports: the user changed the text; asked for the next or previous
  // match; closed the bar; a step of the running search is due.
  std::function<void(const QString& text)> textEdited;
  std::function<void()> nextRequested;
  std::function<void()> previousRequested;
  std::function<void()> closeRequested;
  std::function<void()> stepDue;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  QToolButton* close_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  QLabel* note_ = nullptr;
  QBasicTimer stepTimer_;
};

}  // namespace rowdesk
