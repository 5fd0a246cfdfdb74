/*
 * Runs the grid's modal boxes and dialogs application-modal over the grid widget. Each run holds
 * an OpenScope across the event loop, so the open count rises before the box shows and falls when
 * exec returns, even when it leaves by an exception.
 */
#include "grid/widgets/modal_boxes.h"

#include <QDialog>
#include <QMessageBox>

#include "grid/widgets/grid.h"

namespace rowdesk {

int ModalBoxes::RunDialog(QDialog& dialog) {
  dialog.setWindowModality(Qt::ApplicationModal);
  const OpenScope open(open_);
  // A runner set with SetDialogRunner takes the place of exec, and the dialog counts as open while
  // it runs just the same.
  return dialogRunner_ ? dialogRunner_(dialog) : dialog.exec();
}

bool ModalBoxes::ConfirmDelete() {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(Grid::kConfirmCaption),
                  QString::fromUtf8(Grid::kDeleteRecordText), QMessageBox::Ok | QMessageBox::Cancel,
                  &parent_);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Cancel);
  box.setWindowModality(Qt::ApplicationModal);
  const OpenScope open(open_);
  // The result code of exec is not read; the clicked button decides below.
  box.exec();
  // Closing the box any other way than with OK counts as Cancel.
  return box.clickedButton() != nullptr && box.clickedButton() == box.button(QMessageBox::Ok);
}

void ModalBoxes::Tell(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, &parent_);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  const OpenScope open(open_);
  box.exec();
}

}  // namespace rowdesk
