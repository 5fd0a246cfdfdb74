/*
 * A modal dialog that works on its own copy of a binary value, built once in the constructor and
 * redrawn by Refresh from whatever Shown() points to. Load and Save get a path from the injected
 * chooser and pass it to LoadFile or SaveFile. Load and Clear change the copy only for kinds other
 * than Files, and only after allowChange_ agrees. For BlobKind::Files the data is unpacked into
 * files_ once, and the list's current row chooses which file the size, hex view and Save use. File
 * errors are thrown as Exception with the path and the reason.
 */
#include "grid/widgets/editors/blob_popup.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include "data/exception.h"

namespace rowdesk {

namespace {

// Sixteen bytes per hex line; a preview is scaled down so that neither edge is above 256 pixels.
constexpr int kBytesPerLine = 16;
constexpr int kPreviewSize = 256;

// Builds a message such as: Cannot open file "a.png": followed by the reason Qt gives.
[[noreturn]] void RaiseFileError(const char* what, const QString& path, const QString& reason) {
  throw Exception(std::string(what) + " \"" + path.toStdString() + "\": " + reason.toStdString());
}

}  // namespace

BlobPopup::BlobPopup(std::optional<Bytes> data, BlobKind kind, const QLocale& locale,
                     FileChooser chooser, std::function<bool()> allowChange, QWidget* parent)
    : QDialog(parent),
      data_(std::move(data)),
      kind_(kind),
      locale_(locale),
      chooser_(std::move(chooser)),
      allowChange_(std::move(allowChange)) {
  const bool picture = kind == BlobKind::Picture;
  setWindowTitle(picture                   ? tr("Picture")
                 : kind == BlobKind::Files ? tr("Attached files")
                                           : tr("Binary data"));
  setLocale(locale);
  auto* layout = new QVBoxLayout(this);

  if (kind == BlobKind::Files) {
    // Null is no files; other bytes than packed files show as they are.
    files_ = data_ ? UnpackAttachments(*data_) : std::vector<Attachment>{};
  }
  if (files_) {
    fileList_ = new QListWidget(this);
    fileList_->setObjectName(QStringLiteral("attachmentFiles"));
    fileList_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const Attachment& file : *files_) {
      fileList_->addItem(
          QString::fromUtf8(file.name.data(), static_cast<qsizetype>(file.name.size())));
    }
    // An empty list is disabled; otherwise the first file is chosen, so Shown() has a file from
    // the start.
    fileList_->setEnabled(!files_->empty());
    // The list is never taller than six lines of text.
    fileList_->setMaximumHeight(fileList_->fontMetrics().height() * 6);
    if (!files_->empty()) fileList_->setCurrentRow(0);
    layout->addWidget(fileList_);
  }

  size_ = new QLabel(this);
  size_->setObjectName(QStringLiteral("size"));
  layout->addWidget(size_);
  if (picture) {
    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("preview"));
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setMinimumSize(64, 64);
    layout->addWidget(preview_);
  }
  hex_ = new QPlainTextEdit(this);
  hex_->setObjectName(QStringLiteral("hex"));
  hex_->setReadOnly(true);
  hex_->setLineWrapMode(QPlainTextEdit::NoWrap);
  hex_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(hex_, 1);

  auto* actions = new QHBoxLayout();
  load_ = new QPushButton(tr("Load..."), this);
  load_->setObjectName(QStringLiteral("load"));
  save_ = new QPushButton(tr("Save..."), this);
  save_->setObjectName(QStringLiteral("save"));
  clear_ = new QPushButton(tr("Clear"), this);
  clear_->setObjectName(QStringLiteral("clear"));
  for (QPushButton* button : {load_, save_, clear_}) {
    // With auto-default off, Enter triggers OK rather than one of these buttons.
    button->setAutoDefault(false);
    actions->addWidget(button);
  }
  actions->addStretch(1);
  layout->addLayout(actions);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("buttons"));
  layout->addWidget(buttons);

  connect(load_, &QPushButton::clicked, this, &BlobPopup::Load);
  connect(save_, &QPushButton::clicked, this, &BlobPopup::Save);
  connect(clear_, &QPushButton::clicked, this, &BlobPopup::Clear);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  if (fileList_ != nullptr) {
    // Choosing another file redraws the size, the hex view and Save for that file.
    connect(fileList_, &QListWidget::currentRowChanged, this, &BlobPopup::Refresh);
  }
  // A dialog with a preview or a file list starts taller.
  resize(560, picture || fileList_ != nullptr ? 480 : 320);
  Refresh();
}

void BlobPopup::LoadFile(const QString& path) {
  // For attached files the method returns before the file is even opened.
  if (!Changeable()) return;
  QFile file(path);
  // Open and read errors are thrown before allowChange_ is asked, so a failing file never asks
  // BeforeChange and leaves the data unchanged.
  if (!file.open(QIODevice::ReadOnly)) RaiseFileError("Cannot open file", path, file.errorString());
  const QByteArray content = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    RaiseFileError("Cannot read file", path, file.errorString());
  }
  // Asked only once the file has been read; a refusal discards the content.
  if (allowChange_ && !allowChange_()) return;
  // An empty file leaves an empty vector here; the cell's Put turns it into Null when it takes the
  // data on OK.
  data_ = Bytes(content.begin(), content.end());
  Refresh();
}

void BlobPopup::SaveFile(const QString& path) const {
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves an existing file untouched.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    RaiseFileError("Cannot create file", path, file.errorString());
  const Bytes* shown = Shown();
  // With Null or empty bytes, an empty file is written.
  if (shown != nullptr && !shown->empty()) {
    const auto size = static_cast<qint64>(shown->size());
    if (file.write(reinterpret_cast<const char*>(shown->data()), size) != size) {
      RaiseFileError("Cannot write file", path, file.errorString());
    }
  }
  if (!file.commit()) RaiseFileError("Cannot write file", path, file.errorString());
}

void BlobPopup::Clear() {
  // Null data has nothing to clear, so it does not ask.
  if (!data_ || !Changeable()) return;
  if (allowChange_ && !allowChange_()) return;
  data_.reset();
  Refresh();
}

void BlobPopup::Load() {
  // Without a chooser, Load does nothing; an empty path means the user cancelled.
  if (!chooser_) return;
  const QString path = chooser_(this, FileChoice::Load);
  if (!path.isEmpty()) LoadFile(path);
}

void BlobPopup::Save() {
  // Save does nothing without shown bytes, in line with the disabled button.
  if (!chooser_ || Shown() == nullptr) return;
  const QString path = chooser_(this, FileChoice::Save);
  if (!path.isEmpty()) SaveFile(path);
}

const Bytes* BlobPopup::Shown() const {
  if (!files_) return data_ ? &*data_ : nullptr;
  const int chosen = fileList_->currentRow();
  // currentRow() is -1 when no row is chosen, which gives nullptr like an index out of range.
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= files_->size()) return nullptr;
  return &(*files_)[static_cast<std::size_t>(chosen)].data;
}

void BlobPopup::Refresh() {
  const Bytes* shown = Shown();
  // An empty file list is reported before the no-file case; without a list, Null shows as "Empty
  // (Null)".
  if (files_ && files_->empty()) {
    size_->setText(tr("No files are attached."));
  } else if (shown == nullptr) {
    size_->setText(files_ ? tr("No file is chosen.") : tr("Empty (Null)"));
  } else {
    size_->setText(tr("%1 bytes").arg(locale_.toString(static_cast<qlonglong>(shown->size()))));
  }
  hex_->setPlainText(shown != nullptr ? HexText(*shown, locale_) : QString());
  save_->setEnabled(shown != nullptr);
  load_->setEnabled(Changeable());
  // Clear needs data to clear and a kind that can change.
  clear_->setEnabled(data_.has_value() && Changeable());
  if (preview_ != nullptr) {
    QImage image;
    // The preview reads data_ directly, which is the shown data here, since a picture popup never
    // has a file list.
    if (data_ && !data_->empty()) {
      image.loadFromData(data_->data(), static_cast<int>(data_->size()));
    }
    if (image.isNull()) {
      preview_->setPixmap(QPixmap());
      preview_->setText(data_ ? tr("(not a picture)") : QString());
    } else {
      preview_->setText(QString());
      // A larger image is scaled to fit 256×256 keeping its aspect ratio, so 1024×512 becomes
      // 256×128; a smaller one is shown at its own size.
      const QImage shown = image.width() > kPreviewSize || image.height() > kPreviewSize
                               ? image.scaled(kPreviewSize, kPreviewSize, Qt::KeepAspectRatio,
                                              Qt::SmoothTransformation)
                               : image;
      preview_->setPixmap(QPixmap::fromImage(shown));
    }
  }
}

QString BlobPopup::HexText(const Bytes& data, const QLocale& locale) {
  const qsizetype shown = std::min<qsizetype>(static_cast<qsizetype>(data.size()), kHexViewLimit);
  QString text;
  // Reserves about one line's worth of characters for each shown line plus two, counting the
  // offset, three characters per byte, the gap and the character column.
  text.reserve((shown / kBytesPerLine + 2) * (10 + kBytesPerLine * 4 + 4));
  for (qsizetype line = 0; line < shown; line += kBytesPerLine) {
    // The offset is eight zero-padded hex digits, so the line at 32 starts "00000020 ".
    text += QStringLiteral("%1 ").arg(line, 8, 16, QLatin1Char('0'));
    QString characters;
    for (qsizetype i = line; i < line + kBytesPerLine; ++i) {
      if (i < shown) {
        const std::uint8_t byte = data[static_cast<std::size_t>(i)];
        text += QStringLiteral(" %1").arg(byte, 2, 16, QLatin1Char('0'));
        // Only printable ASCII (0x20 to 0x7e) is shown as itself; every other byte shows as '.'.
        characters += (byte >= 0x20 && byte < 0x7f) ? QChar(byte) : QLatin1Char('.');
      } else {
        // A short last line is padded with three spaces per missing byte, so its character column
        // lines up with the lines above.
        text += QStringLiteral("   ");
      }
    }
    text += QStringLiteral("  ") + characters + QLatin1Char('\n');
  }
  const auto rest = static_cast<qlonglong>(data.size()) - shown;
  // For 70,000 bytes, 65,536 are shown and the text ends "... 4,464 more bytes", in the locale's
  // number format.
  if (rest > 0) text += tr("... %1 more bytes").arg(locale.toString(rest)) + QLatin1Char('\n');
  return text;
}

}  // namespace rowdesk
