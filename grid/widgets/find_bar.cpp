/*
 * Lays out the find band's widgets in one row and turns each use of them into a call of the
 * matching callback; it runs no search itself. Key presses in the text line go through an event
 * filter on the line before the line sees them, so Enter, F3 and Escape become requests. Keys the
 * line does not use stop at the bar. A zero-interval basic timer, started by StartSteps and
 * stopped by StopSteps, calls stepDue from the event loop on each of its timer events until it is
 * stopped.
 */
#include "grid/widgets/find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimerEvent>
#include <QToolButton>
#include <algorithm>

namespace rowdesk {

FindBar::FindBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("findBar"));
  setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(4);

  close_ = new QToolButton(this);
  close_->setObjectName(QStringLiteral("closeFind"));
  close_->setText(QString(QChar(0x00D7)));  // ×
  close_->setToolTip(QStringLiteral("Close the find bar (Escape)"));
  close_->setAutoRaise(true);
  // With no focus, a click on a button leaves the keyboard focus in the text line, so typing can
  // go on after pressing "next".
  close_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(close_);

  auto* caption = new QLabel(QStringLiteral("Find:"), this);
  layout->addWidget(caption);

  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("findText"));
  edit_->setClearButtonEnabled(true);
  // The bar filters the line's events, so eventFilter gets the line's keys before the line handles
  // them.
  edit_->installEventFilter(this);
  layout->addWidget(edit_, 1);
  caption->setBuddy(edit_);

  previous_ = new QToolButton(this);
  previous_->setObjectName(QStringLiteral("previousButton"));
  previous_->setArrowType(Qt::UpArrow);
  previous_->setToolTip(QStringLiteral("Previous match (Shift+F3)"));
  previous_->setAutoRaise(true);
  previous_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(previous_);

  next_ = new QToolButton(this);
  next_->setObjectName(QStringLiteral("nextButton"));
  next_->setArrowType(Qt::DownArrow);
  next_->setToolTip(QStringLiteral("Next match (F3)"));
  next_->setAutoRaise(true);
  next_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(next_);

  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("findNote"));
  note_->setTextFormat(Qt::PlainText);
  layout->addWidget(note_, 1);

  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (textEdited) textEdited(text);
  });
  // The clear button changes the text without textEdited.
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text.isEmpty() && textEdited) textEdited(text);
  });
  connect(previous_, &QToolButton::clicked, this, [this] {
    if (previousRequested) previousRequested();
  });
  connect(next_, &QToolButton::clicked, this, [this] {
    if (nextRequested) nextRequested();
  });
  connect(close_, &QToolButton::clicked, this, [this] {
    if (closeRequested) closeRequested();
  });
}

FindBar::~FindBar() = default;

QString FindBar::Text() const { return edit_->text(); }

void FindBar::ShowNote(const QString& note, bool failed) {
  note_->setText(note);
  // A text nothing matches shows in the line too, as a plainly marked line;
  // otherwise the line takes the bar's colours again.
  if (failed) {
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Base, QColor(0xFF, 0xDD, 0xDD));
    edit_->setPalette(palette);
  } else {
    // A default-built palette drops the red base colour set for a failed search.
    edit_->setPalette(QPalette());
  }
}

QString FindBar::Note() const { return note_->text(); }

int FindBar::PreferredHeight() const {
  // The margins add 2 above and 2 below. With a line hint of 22 and a font height of 15, the
  // result is max(22, 21) + 4 = 26.
  return std::max(edit_->sizeHint().height(), fontMetrics().height() + 6) + 4;
}

void FindBar::StartSteps() {
  // A second call leaves the running timer alone. A zero interval makes it fire once the event
  // loop has handled the events already waiting.
  if (!stepTimer_.isActive()) stepTimer_.start(0, this);
}

void FindBar::StopSteps() { stepTimer_.stop(); }

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool shift = key->modifiers().testFlag(Qt::ShiftModifier);
    // Find (commonly Ctrl+F) pressed again in the line selects its text, so the next typing
    // replaces it.
    if (key->matches(QKeySequence::Find)) {
      edit_->selectAll();
      return true;
    }
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_F3:
        // Shift turns Enter and F3 around, so they ask for the previous match.
        if (shift) {
          if (previousRequested) previousRequested();
        } else if (nextRequested) {
          nextRequested();
        }
        // The key is consumed even when no callback is set, so the line never acts on it.
        return true;
      case Qt::Key_Escape:
        if (closeRequested) closeRequested();
        return true;
      default:
        break;
    }
  }
  return QFrame::eventFilter(watched, event);
}

void FindBar::keyPressEvent(QKeyEvent* event) {
  // Keys the line leaves (Up, Page Down, ...) stop here: they are not meant
  // for the rows while the user types a text to find.
  event->accept();
}

void FindBar::timerEvent(QTimerEvent* event) {
  // Only stepTimer_'s events are steps; any other timer goes to QFrame as usual.
  if (event->timerId() != stepTimer_.timerId()) {
    QFrame::timerEvent(event);
    return;
  }
  // Delivered through the application like any event: errors of what the
  // step does (moving the focus) are reported where input errors are.
  if (stepDue) stepDue();
}

}  // namespace rowdesk
