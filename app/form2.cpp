#include "app/form2.h"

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
