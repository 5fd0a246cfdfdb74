// Grid::CopyToClipboard: the grid's copy command, kept apart from grid.cpp.
#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>

#include "grid/copy_text.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/grid.h"
#include "grid/widgets/modal_boxes.h"

namespace rowdesk {

namespace {

// From this many selected rows on, the copy shows the wait cursor.
constexpr std::size_t kWaitCursorRows = 20000;

// Shows the wait cursor for as long as it lives.
class WaitCursor {
 public:
  explicit WaitCursor(bool show) : shown_(show) {
    if (shown_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~WaitCursor() {
    if (shown_) QGuiApplication::restoreOverrideCursor();
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  bool shown_;
};

}  // namespace

bool Grid::CopyToClipboard() {
  const GridTableView* view = shownView();
  if (view == nullptr) return false;
  CopiedText copied;
  {
    const WaitCursor wait(view->DataController().Selection().Count() >= kWaitCursorRows);
    copied = CopyText(*view);
  }
  const QLocale c = QLocale::c();
  switch (copied.outcome) {
    case CopiedText::Outcome::Copied:
      QGuiApplication::clipboard()->setText(QString::fromStdString(copied.text));
      return true;
    case CopiedText::Outcome::Nothing:
      return false;
    case CopiedText::Outcome::TooManyRows:
      boxes_->Tell(QString::fromUtf8(kCopyCaption),
                   QStringLiteral("%1 rows are selected; at most %2 rows can be copied at once.")
                       .arg(c.toString(static_cast<qulonglong>(copied.rows)),
                            c.toString(static_cast<qulonglong>(kCopyRowLimit))));
      return false;
    case CopiedText::Outcome::TooLarge:
      boxes_->Tell(QString::fromUtf8(kCopyCaption),
                   QStringLiteral("The text to copy is larger than %1 MB; select fewer rows.")
                       .arg(static_cast<qulonglong>(kCopyByteLimit >> 20)));
      return false;
  }
  return false;
}

}  // namespace rowdesk
