// BlobPopup: the pop-up window in which BlobEditor and ImageEditor show and
// change binary data: its size, a hex view of its first bytes (and, for a
// picture, the picture), and the buttons "Load...", "Save...", "Clear", OK
// and Cancel. It works on a copy of the data; OK hands the copy back.
//
// Load and Clear change the copy only when `allowChange` agrees (the
// editor's BeforeChange, asked once); the file names come from an
// injectable chooser, so that nothing blocks in tests.
//
// For attached files (BlobKind::Files) the pop-up lists the files by name,
// and the size, the hex view and Save are those of the file chosen in the
// list. Such data is only read: Load and Clear are disabled and change
// nothing. Data that does not unpack as files shows as plain bytes.
#pragma once

#include <QDialog>
#include <QLocale>
#include <functional>
#include <optional>
#include <vector>

#include "data/attachments.h"
#include "data/value.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace rowdesk {

// What a binary value holds: plain bytes, a picture, or attached files
// packed by PackAttachments.
enum class BlobKind { Bytes, Picture, Files };

enum class FileChoice { Load, Save };
// Asks the user for a file to load from or save to: its path, or an empty
// text when the user cancels.
using FileChooser = std::function<QString(QWidget* parent, FileChoice choice)>;

class BlobPopup : public QDialog {
  Q_OBJECT

 public:
  // How many bytes the hex view shows at most.
  static constexpr qsizetype kHexViewLimit = 64 * 1024;

  BlobPopup(std::optional<Bytes> data, BlobKind kind, const QLocale& locale, FileChooser chooser,
            std::function<bool()> allowChange, QWidget* parent);

  // The data as the pop-up holds it now (nullopt: Null).
  const std::optional<Bytes>& Data() const { return data_; }

  // Replaces the data with a file's bytes when allowed; raises Exception
  // when the file cannot be read (the data stays as it was). Attached files
  // are never replaced.
  void LoadFile(const QString& path);
  // Writes the data, or the chosen attached file, to a file; raises
  // Exception when it cannot be written.
  void SaveFile(const QString& path) const;
  // Makes the data Null when allowed; attached files are never cleared.
  void Clear();

  // The hex view's text for `data`: sixteen bytes a line, with offsets and
  // the printable characters; at most kHexViewLimit bytes.
  static QString HexText(const Bytes& data, const QLocale& locale);

 private:
  void Load();
  void Save();
  void Refresh();
  // The bytes the size, the hex view and Save are about: the data, or the
  // attached file chosen in the list; nullptr for Null and for no file.
  const Bytes* Shown() const;
  // Whether the data can be changed here (it is not a list of attached files).
  bool Changeable() const { return kind_ != BlobKind::Files; }

  std::optional<Bytes> data_;
  BlobKind kind_;
  // The attached files of data_, when it holds them (BlobKind::Files and a
  // value that unpacks).
  std::optional<std::vector<Attachment>> files_;
  QLocale locale_;
  FileChooser chooser_;
  std::function<bool()> allowChange_;
  QLabel* size_;
  QLabel* preview_ = nullptr;
  QListWidget* fileList_ = nullptr;
  QPlainTextEdit* hex_;
  QPushButton* load_;
  QPushButton* save_;
  QPushButton* clear_;
};

}  // namespace rowdesk
