#include "grid/widgets/load_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>

#include "grid/text_fit.h"

namespace rowdesk {

namespace {

// Progress is shown in tenths of a percent.
constexpr int kProgressSteps = 1000;

QString RowCountText(int records) { return QLocale().toString(records); }

}  // namespace

// The band's text: one line, cut between words to the room the band leaves
// it, the whole text its hint while cut.
class LoadBar::TextLine : public QLabel {
 public:
  explicit TextLine(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // The buttons keep their room; the text takes what is left.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  const QString& Whole() const { return whole_; }
  void SetWhole(const QString& text) {
    whole_ = text;
    fit();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    fit();
  }

 private:
  void fit() {
    const QFontMetrics metrics = fontMetrics();
    const QString shown = ElideAtWord(
        whole_, [&metrics](const QString& text) { return metrics.horizontalAdvance(text); },
        contentsRect().width());
    setText(shown);
    setToolTip(shown != whole_ ? whole_ : QString());
  }

  QString whole_;
};

LoadBar::LoadBar(QWidget* parent)
    : QFrame(parent),
      text_(new TextLine(this)),
      progress_(new QProgressBar(this)),
      stop_(new QPushButton(QString::fromLatin1(kStopText), this)) {
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  text_->setObjectName(QStringLiteral("loadText"));
  progress_->setObjectName(QStringLiteral("loadProgress"));
  stop_->setObjectName(QStringLiteral("stopLoading"));
  progress_->setTextVisible(false);
  progress_->setMaximumWidth(160);
  stop_->setFocusPolicy(Qt::NoFocus);  // the grid keeps the keyboard
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(text_, 1);
  layout->addWidget(progress_);
  layout->addWidget(stop_);
  connect(stop_, &QPushButton::clicked, this, [this] {
    if (stopRequested) stopRequested();
  });
}

LoadBar::~LoadBar() = default;

void LoadBar::ShowLoading(int records, double fraction, bool arranged) {
  QString text = QStringLiteral("Loading rows: %1 read").arg(RowCountText(records));
  if (fraction >= 0) {
    text += QStringLiteral(" (%1 %)").arg(static_cast<int>(fraction * 100));
    progress_->setRange(0, kProgressSteps);
    progress_->setValue(static_cast<int>(fraction * kProgressSteps));
  } else {
    progress_->setRange(0, 0);  // busy: how much is left is not known
  }
  if (arranged) {
    text += QStringLiteral(
        ". Sorting, grouping and filtering cover the rows read so far until all are read.");
  }
  text_->SetWhole(text);
  progress_->show();
  stop_->show();
}

void LoadBar::ShowArranging(const QString& text) {
  text_->SetWhole(text);
  progress_->setRange(0, 0);  // busy: the work does not say how far it has come
  progress_->show();
  stop_->hide();
}

void LoadBar::ShowPartial(int records) {
  text_->SetWhole(QStringLiteral("Only the first %1 rows of the table were read. "
                                 "Refresh to read them all.")
                      .arg(RowCountText(records)));
  progress_->hide();
  stop_->hide();
}

int LoadBar::PreferredHeight() const { return sizeHint().height(); }

QLabel* LoadBar::TextLabel() const { return text_; }

QString LoadBar::Text() const { return text_->Whole(); }

}  // namespace rowdesk
