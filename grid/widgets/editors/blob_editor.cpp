/*
 * A binary-field editor built from BlobCell, a widget that holds the bytes, labels them and
 * handles the cell's keys, and BlobEditor, which wraps the cell for the grid. Every user change in
 * the cell (Delete, Cut, Paste) goes through Change, which first asks the shared ChangeGate;
 * values shown for editing go through Put, which asks nothing. The "..." button and F4 open a
 * BlobPopup on a copy of the data, whose own changes ask the same gate, and on OK the cell takes
 * the pop-up's data without asking again. BlobEditor::SetValue shows a value inside Gate().Unasked
 * and then resets the gate, so the first later change asks BeforeChange again.
 */
#include "grid/widgets/editors/blob_editor.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QToolButton>
#include <cstring>

#include "data/attachments.h"
#include "data/field.h"
#include "data/field_type.h"

namespace rowdesk {

namespace {

// Copy writes and Paste reads this type first, so bytes copied from one blob cell paste into
// another unchanged.
const QString kRawMimeType = QStringLiteral("application/octet-stream");

// Returns the chosen path, or an empty string when the dialog is cancelled or nothing is selected;
// `picture` only adds the picture name filters.
QString ChooseWithDialog(QWidget* parent, FileChoice choice, bool picture) {
  QFileDialog dialog(parent,
                     choice == FileChoice::Load ? QObject::tr("Load") : QObject::tr("Save As"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(choice == FileChoice::Load ? QFileDialog::AcceptOpen
                                                  : QFileDialog::AcceptSave);
  dialog.setFileMode(choice == FileChoice::Load ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (picture) {
    dialog.setNameFilters(
        {QObject::tr("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"), QObject::tr("All files (*)")});
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

}  // namespace

// The cell part of a blob editor: it holds the data, shows "(BLOB)",
// "(GRAPHIC)" or the names of the attached files, and the button, and
// handles the cell's keys. Every change of the data is asked for through the
// gate first.
class BlobCell : public QWidget {
 public:
  // picture_ is derived from the kind, and the default chooser captures that flag by value. The
  // final Show() leaves the label empty, since data_ starts as Null.
  explicit BlobCell(BlobKind kind) : kind_(kind), picture_(kind == BlobKind::Picture) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 0, 0);
    layout->setSpacing(0);
    label_ = new QLabel(this);
    layout->addWidget(label_, 1);
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("open"));
    button_->setText(QStringLiteral("..."));
    // With TabFocus only, a click on the button does not take the focus away from the cell.
    button_->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(button_);
    connect(button_, &QToolButton::clicked, this, [this] { OpenPopup(); });
    chooser_ = [picture = picture_](QWidget* parent, FileChoice choice) {
      return ChooseWithDialog(parent, choice, picture);
    };
    Show();
  }

  void SetGate(std::shared_ptr<ChangeGate> gate) { gate_ = std::move(gate); }
  void SetChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
  const std::optional<Bytes>& Data() const { return data_; }
  BlobPopup* Popup() const { return popup_; }

  // Shows data without asking (a value shown for editing).
  void Put(std::optional<Bytes> data) {
    // An empty byte vector becomes Null, so data_ never holds empty bytes and Null and empty
    // compare as the same value.
    if (data && data->empty()) data.reset();
    data_ = std::move(data);
    Show();
  }

  // Replaces the data when the gate allows a change.
  void Change(std::optional<Bytes> data) {
    if (data && data->empty()) data.reset();
    // An unchanged value never asks the gate: Delete on a Null cell, for example, does not call
    // BeforeChange.
    if (data == data_) return;
    // When the gate refuses, the data stays as it was and nothing is shown.
    if (gate_ && !gate_->Allow()) return;
    Put(std::move(data));
  }

  void OpenPopup() {
    // Only one pop-up is open at a time; F4 or the button while it is visible does nothing.
    if (popup_ && popup_->isVisible()) return;
    // The pop-up's allowChange captures the gate itself and allows every change when the cell has
    // no gate.
    const std::shared_ptr<ChangeGate> gate = gate_;
    popup_ = new BlobPopup(
        data_, kind_, locale(), chooser_, [gate] { return !gate || gate->Allow(); }, this);
    popup_->setAttribute(Qt::WA_DeleteOnClose);
    connect(popup_, &QDialog::finished, this, [this](int result) {
      // popup_ is cleared before Put so the cell counts as having no pop-up, and the QPointer
      // check skips taking data from a pop-up that is already gone.
      const QPointer<BlobPopup> done = popup_;
      popup_ = nullptr;
      // The pop-up asked before it changed its copy: taking it asks nothing.
      if (result == QDialog::Accepted && done) Put(done->Data());
    });
    popup_->open();
  }

  QLabel* Label() const { return label_; }
  QToolButton* Button() const { return button_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // The keypad flag is masked out, so keypad Delete or keypad Space count as the plain keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && modifiers == Qt::NoModifier) {
      Change(std::nullopt);
    } else if (key == Qt::Key_F4 || (key == Qt::Key_Down && modifiers == Qt::AltModifier) ||
               (key == Qt::Key_Space && modifiers == Qt::NoModifier)) {
      OpenPopup();
    } else if (event->matches(QKeySequence::Paste)) {
      Paste();
    } else if (event->matches(QKeySequence::Copy)) {
      Copy();
    } else if (event->matches(QKeySequence::Cut)) {
      // The copy is made before the clear, so when the gate refuses the clear, the clipboard
      // already holds the bytes and the cell keeps them.
      Copy();
      Change(std::nullopt);
    } else {
      // Keys not handled here go to QWidget and are not accepted here, so typed characters change
      // nothing.
      QWidget::keyPressEvent(event);
      return;
    }
    event->accept();
  }

 private:
  // Checked in order: Null gives an empty label, a picture gives "(GRAPHIC)", a Files value whose
  // names read gives the names, and everything else, including Files data that does not read,
  // gives "(BLOB)".
  void Show() {
    if (!data_) {
      label_->setText(QString());
    } else if (picture_) {
      label_->setText(QStringLiteral("(GRAPHIC)"));
    } else if (const std::optional<std::string> names =
                   kind_ == BlobKind::Files ? AttachmentNames(*data_) : std::nullopt) {
      label_->setText(QString::fromUtf8(names->data(), static_cast<qsizetype>(names->size())));
    } else {
      label_->setText(QStringLiteral("(BLOB)"));
    }
  }

  // The raw bytes are always offered; a picture also offers image data, but only when the bytes
  // decode as an image. The clipboard takes ownership of the QMimeData.
  void Copy() const {
    if (!data_) return;
    auto* mime = new QMimeData();
    const QByteArray bytes(reinterpret_cast<const char*>(data_->data()),
                           static_cast<qsizetype>(data_->size()));
    mime->setData(kRawMimeType, bytes);
    if (picture_) {
      QImage image;
      if (image.loadFromData(bytes)) mime->setImageData(image);
    }
    QApplication::clipboard()->setMimeData(mime);
  }

  // Formats are tried in order: raw bytes, then (for pictures only) an image re-encoded as PNG,
  // then text as UTF-8; a clipboard with none of these is ignored.
  void Paste() {
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (mime == nullptr) return;
    QByteArray bytes;
    if (mime->hasFormat(kRawMimeType)) {
      bytes = mime->data(kRawMimeType);
    } else if (picture_ && mime->hasImage()) {
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      qvariant_cast<QImage>(mime->imageData()).save(&buffer, "PNG");
    } else if (mime->hasText()) {
      bytes = mime->text().toUtf8();
    } else {
      return;
    }
    // Empty is Null; the copy is made only for data.
    if (bytes.isEmpty()) {
      Change(std::nullopt);
      return;
    }
    Bytes data(static_cast<std::size_t>(bytes.size()));
    std::memcpy(data.data(), bytes.constData(), data.size());
    Change(std::move(data));
  }

  BlobKind kind_;
  bool picture_;
  std::optional<Bytes> data_;
  std::shared_ptr<ChangeGate> gate_;
  FileChooser chooser_;
  QLabel* label_;
  QToolButton* button_;
  QPointer<BlobPopup> popup_;
};

namespace {

// A short fingerprint of the data, its size and a hex hash, so that a change can be detected
// without copying the bytes: 1024 bytes give "1024:" followed by the hash. Null gives an empty
// text.
QString ContentText(const std::optional<Bytes>& data) {
  if (!data) return {};
  const QByteArray bytes(reinterpret_cast<const char*>(data->data()),
                         static_cast<qsizetype>(data->size()));
  return QString::number(bytes.size()) + QLatin1Char(':') + QString::number(qHash(bytes), 16);
}

}  // namespace

BlobEditor::BlobEditor(const Field& field, const QLocale& locale)
    : BlobEditor(field, locale, false) {}

// The picture flag wins over Field::Attachments when choosing the kind; textValue_ makes EditValue
// return text for ftFmtMemo fields.
BlobEditor::BlobEditor(const Field& field, const QLocale& locale, bool picture)
    : EditorBase(field, locale), textValue_(field.DataType() == FieldType::ftFmtMemo) {
  auto* cell = new BlobCell(picture               ? BlobKind::Picture
                            : field.Attachments() ? BlobKind::Files
                                                  : BlobKind::Bytes);
  cell_ = cell;
  cell->setLocale(locale);
  // Install gets the content fingerprint and a factory whose closures capture the cell's current
  // data by value and put it back through Put.
  Install(
      cell, [cell] { return ContentText(cell->Data()); },
      [cell] { return [cell, data = cell->Data()] { cell->Put(data); }; });
  // The cell shares the editor's gate, so its changes and its pop-up's changes ask the same
  // BeforeChange.
  cell->SetGate(SharedGate());
}

QWidget* BlobEditor::FocusWidget() { return cell_; }

void BlobEditor::SetValue(const Value& value) {
  std::optional<Bytes> data;
  // Only Bytes and string values give data; any other alternative of Value leaves data Null.
  if (const auto* bytes = std::get_if<Bytes>(&value)) data = *bytes;
  if (const auto* text = std::get_if<std::string>(&value)) data = Bytes(text->begin(), text->end());
  // Showing the value inside Unasked keeps it from counting as a user change.
  Gate().Unasked([&] { cell_->Put(std::move(data)); });
  // shown_ is read back after Put, so an empty value is recorded as Null; Modified compares the
  // cell's data against it.
  shown_ = cell_->Data();
  // Reset drops any earlier permission, so the next change asks BeforeChange again.
  Gate().Reset();
}

void BlobEditor::SendFirstKey(QKeyEvent* event) { Deliver(cell_, *event); }

Value BlobEditor::EditValue() const {
  const std::optional<Bytes>& data = cell_->Data();
  if (!data) return Value{};
  // A text field gets the bytes as a std::string, byte for byte.
  if (textValue_) return Value{std::string(data->begin(), data->end())};
  return Value{*data};
}

bool BlobEditor::Modified() const { return cell_->Data() != shown_; }

void BlobEditor::SetFileChooser(FileChooser chooser) { cell_->SetChooser(std::move(chooser)); }

void BlobEditor::OpenPopup() { cell_->OpenPopup(); }

BlobPopup* BlobEditor::Popup() const { return cell_->Popup(); }

}  // namespace rowdesk
