// BlobPopup: the pop-up window in which BlobEditor and ImageEditor show and
// change binary data: its size, a hex view of its first bytes (and, for a
// picture, the picture), and the buttons "Load...", "Save...", "Clear", OK
// and Cancel. It works on a copy of the data; OK hands the copy back.
//
// Load and Clear change the copy only when `allowChange` agrees (the
// editor's BeforeChange, asked once); the file names come from an
// injectable chooser, so that nothing blocks in tests.
#pragma once

#include <QDialog>
#include <QLocale>
#include <functional>
#include <optional>

#include "data/value.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace rowdesk {

enum class FileChoice { Load, Save };
// Asks the user for a file to load from or save to: its path, or an empty
// text when the user cancels.
using FileChooser = std::function<QString(QWidget* parent, FileChoice choice)>;

class BlobPopup : public QDialog {
  Q_OBJECT

 public:
  // How many bytes the hex view shows at most.
  static constexpr qsizetype kHexViewLimit = 64 * 1024;

  BlobPopup(std::optional<Bytes> data, bool picture, const QLocale& locale, FileChooser chooser,
            std::function<bool()> allowChange, QWidget* parent);

  // The data as the pop-up holds it now (nullopt: Null).
  const std::optional<Bytes>& Data() const { return data_; }

  // Replaces the data with a file's bytes when allowed; raises Exception
  // when the file cannot be read (the data stays as it was).
  void LoadFile(const QString& path);
  // Writes the data to a file; raises Exception when it cannot be written.
  void SaveFile(const QString& path) const;
  // Makes the data Null when allowed.
  void Clear();

  // The hex view's text for `data`: sixteen bytes a line, with offsets and
  // the printable characters; at most kHexViewLimit bytes.
  static QString HexText(const Bytes& data, const QLocale& locale);

 private:
  void Load();
  void Save();
  void Refresh();

  std::optional<Bytes> data_;
  bool picture_;
  QLocale locale_;
  FileChooser chooser_;
  std::function<bool()> allowChange_;
  QLabel* size_;
  QLabel* preview_ = nullptr;
  QPlainTextEdit* hex_;
  QPushButton* save_;
  QPushButton* clear_;
};

}  // namespace rowdesk
