#include "app/form2.h"

#include <QLabel>
#include <QMessageBox>
#include <cstdio>

#include "app/application.h"
#include "data/connection.h"
#include "data/data_source.h"
#include "data/exception.h"
#include "data/table.h"
#include "grid/grid_column.h"
#include "grid/grid_level.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/grid.h"

namespace rowdesk {

Form2::Form2() {
  DeclareMember("grid1", grid1);
  DeclareMember("grid1TableView1", grid1TableView1);
  DeclareMember("grid1TableView1ID", grid1TableView1ID);
  DeclareMember("grid1TableView1Column", grid1TableView1Column);
  DeclareMember("grid1TableView1Column1", grid1TableView1Column1);
  DeclareMember("grid1TableView1Column2", grid1TableView1Column2);
  DeclareMember("grid1Level1", grid1Level1);
  DeclareMember("ds1", ds1);
  DeclareMember("con1", con1);
  DeclareMember("tbl1", tbl1);

  readOnlyNotice_ = new QLabel(this);
  readOnlyNotice_->setObjectName(QStringLiteral("readOnlyNotice"));
  readOnlyNotice_->setTextFormat(Qt::PlainText);
  readOnlyNotice_->setWordWrap(true);
  readOnlyNotice_->setFocusPolicy(Qt::NoFocus);
  readOnlyNotice_->setContentsMargins(4, 2, 4, 2);
  readOnlyNotice_->hide();
  SetBottomLine(readOnlyNotice_);
}

Form2::~Form2() {
  if (listenedTo_ != nullptr) listenedTo_->RemoveLink(this);
}

void Form2::Loaded(const LoadContext& context) {
  Form::Loaded(context);
  if (ds1 != nullptr && listenedTo_ == nullptr) {
    listenedTo_ = ds1;
    listenedTo_->AddLink(this);
  }
  UpdateReadOnlyNotice();
}

void Form2::DataEventReceived(DataEvent event, std::int64_t info, Field* field) {
  (void)info;
  (void)field;
  if (event == DataEvent::ActiveChanged || event == DataEvent::DataSetChanged) {
    UpdateReadOnlyNotice();
  }
}

void Form2::DataSourceDestroyed(DataSource* source) {
  if (listenedTo_ == source) listenedTo_ = nullptr;
}

void Form2::UpdateReadOnlyNotice() {
  QString text;
  if (tbl1 != nullptr && tbl1->Active() && !tbl1->CanModify()) {
    const Recordset* rows = tbl1->GetRecordset();
    const std::string reason = rows != nullptr ? rows->ReadOnlyReason() : std::string();
    text =
        reason.empty() ? tr("Read-only") : tr("Read-only: %1").arg(QString::fromStdString(reason));
  }
  if (text == readOnlyNotice_->text() && readOnlyNotice_->isHidden() == text.isEmpty()) return;
  readOnlyNotice_->setText(text);
  readOnlyNotice_->setToolTip(text);
  readOnlyNotice_->setHidden(text.isEmpty());
  AlignChildren();
}

namespace {

// Whether the table holds a pending change with something the user entered,
// after the grid's open editor has written its value. Raises when the editor
// holds a value its field refuses.
bool HoldsEnteredValues(Table& table) {
  if (table.State() != DataSetState::dsEdit && table.State() != DataSetState::dsInsert) {
    return false;
  }
  table.UpdateRecord();
  // Only an assigned field is a change to save. A record can be in its edit
  // state with none: the value typed into the editor was thrown away with
  // Escape, and leaving the row would write nothing either.
  return table.Modified();
}

}  // namespace

bool Form2::CanClose() {
  if (tbl1 == nullptr || !tbl1->Active()) return true;
  auto* app = qobject_cast<Application*>(QCoreApplication::instance());
  try {
    if (!HoldsEnteredValues(*tbl1)) {
      tbl1->Cancel();
      return true;
    }
    const QString title = app != nullptr ? app->Title() : windowTitle();
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, title, QString::fromUtf8(kSaveChangesText),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    switch (answer) {
      case QMessageBox::Yes:
        tbl1->Post();
        return true;
      case QMessageBox::No:
        tbl1->Cancel();
        return true;
      default:
        return false;
    }
  } catch (...) {
    // A refused value or post: shown, and the window stays with the record
    // as it was.
    if (app != nullptr) {
      app->HandleException(this);
    } else {
      throw;
    }
    return false;
  }
}

void Form2::SessionEnding() {
  if (tbl1 == nullptr || !tbl1->Active()) return;
  try {
    if (HoldsEnteredValues(*tbl1)) {
      tbl1->Post();
    } else {
      tbl1->Cancel();
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rowdesk: the record being edited was not saved: %s\n", error.what());
    tbl1->Cancel();
  }
}

}  // namespace rowdesk
