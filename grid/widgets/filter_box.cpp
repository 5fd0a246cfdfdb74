/*
 * Builds a framed row: a clear button, an on/off check box, a stretching text label, a
 * recent-filters arrow and a Customize button, none of which takes the focus. Show stores the full
 * text and the recent list and sets the check and enabled states. updateTextLabel then elides the
 * stored text to the label's current width, and resizeEvent repeats this so the elision follows
 * the width. Clicks are forwarded to the public std::function callbacks. Each callback is checked
 * before the call, so an unset one is skipped.
 */
#include "grid/widgets/filter_box.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "grid/text_fit.h"

namespace rowdesk {

FilterBox::FilterBox(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("filterBox"));
  setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
  // The band and each of its buttons are set to NoFocus, so clicking them does not move the
  // keyboard focus onto the band.
  setFocusPolicy(Qt::NoFocus);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(4);

  clear_ = new QToolButton(this);
  clear_->setObjectName(QStringLiteral("clearButton"));
  clear_->setText(QString(QChar(0x00D7)));  // ×
  clear_->setToolTip(QStringLiteral("Clear the filter"));
  clear_->setAutoRaise(true);
  clear_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(clear_);

  enabled_ = new QCheckBox(this);
  enabled_->setObjectName(QStringLiteral("enabledBox"));
  enabled_->setToolTip(QStringLiteral("Switch the filter off and on"));
  enabled_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(enabled_);

  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("filterText"));
  text_->setTextFormat(Qt::PlainText);
  // The Ignored horizontal policy lets the label shrink below its text's width. The elided text
  // then fits whatever width the layout gives it, with stretch 1 taking the spare room.
  text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(text_, 1);

  recentButton_ = new QToolButton(this);
  recentButton_->setObjectName(QStringLiteral("recentButton"));
  recentButton_->setArrowType(Qt::DownArrow);
  recentButton_->setToolTip(QStringLiteral("Recently used filters"));
  recentButton_->setAutoRaise(true);
  recentButton_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(recentButton_);

  customize_ = new QPushButton(QString::fromUtf8(kCustomizeText), this);
  customize_->setObjectName(QStringLiteral("customizeButton"));
  customize_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(customize_);

  recentMenu_ = new QMenu(this);
  recentMenu_->setObjectName(QStringLiteral("recentFilters"));

  connect(clear_, &QToolButton::clicked, this, [this] {
    if (clearRequested) clearRequested();
  });
  // Only the user's clicks are reported: Show() sets the box quietly.
  connect(enabled_, &QCheckBox::clicked, this, [this](bool checked) {
    if (enabledChanged) enabledChanged(checked);
  });
  connect(recentButton_, &QToolButton::clicked, this, [this] { openRecentMenu(); });
  connect(customize_, &QPushButton::clicked, this, [this] {
    if (customizeRequested) customizeRequested();
  });
}

FilterBox::~FilterBox() = default;

void FilterBox::Show(const QString& filterText, bool enabled, const QStringList& recent) {
  fullText_ = filterText;
  enabled_->setChecked(enabled);
  // The text greys out while the filter is switched off. setChecked emits no clicked signal, so
  // enabledChanged stays quiet.
  text_->setEnabled(enabled);
  recent_ = recent;
  // With an empty list the arrow is disabled, so openRecentMenu is only reached by a click when
  // there is something to list.
  recentButton_->setEnabled(!recent_.isEmpty());
  updateTextLabel();
}

int FilterBox::PreferredHeight() const {
  // For example, a button hint of 23 and a font height of 16 give max(23, 22) + 4 = 27.
  return std::max(customize_->sizeHint().height(), fontMetrics().height() + 6) + 4;
}

void FilterBox::openRecentMenu() {
  // The menu is rebuilt on each opening from recent_ as Show last set it. Each action captures its
  // index, so recentChosen(0) means the most recent filter.
  recentMenu_->clear();
  for (int index = 0; index < recent_.size(); ++index) {
    QAction* action = recentMenu_->addAction(recent_[index]);
    connect(action, &QAction::triggered, this, [this, index] {
      if (recentChosen) recentChosen(index);
    });
  }
  if (recentMenu_->isEmpty()) return;
  // The popup sits below the button's bottom-left corner. popup returns at once, and the choice
  // arrives later through the action's triggered signal.
  recentMenu_->popup(recentButton_->mapToGlobal(QPoint(0, recentButton_->height())));
  // The first entry is highlighted so the keyboard can pick the most recent filter straight away.
  if (QAction* first = recentMenu_->actions().value(0)) recentMenu_->setActiveAction(first);
}

void FilterBox::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // The text is elided again on every resize, so a wider band shows more of it.
  updateTextLabel();
}

void FilterBox::updateTextLabel() {
  // A negative width is clamped to zero before it is used as the elision limit.
  const int width = std::max(text_->width(), 0);
  const QFontMetrics metrics = text_->fontMetrics();
  text_->setText(ElideAtWord(
      fullText_, [&metrics](const QString& text) { return metrics.horizontalAdvance(text); },
      width));
  // The tooltip always carries the full text, even when the label shows it elided.
  text_->setToolTip(fullText_);
}

}  // namespace rowdesk
