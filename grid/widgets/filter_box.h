// FilterBox: the band under a grid's rows that shows the view's row filter
// while one is set. From left to right: a button that clears the filter, a
// check box that switches the filter off and on, the filter's text, a
// drop-down button listing the recently used filters, and at the right end
// the button "Customize...". The box shows what Show() gives it and reports
// each use of its parts through its callbacks; the grid that owns it applies
// them to the view.
//
// Child widgets, by objectName: "clearButton", "enabledBox", "filterText",
// "recentButton" (its list: RecentMenu()), "customizeButton".
#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace rowdesk {

class FilterBox : public QFrame {
  Q_OBJECT

 public:
  static constexpr const char* kCustomizeText = "Customize...";

  explicit FilterBox(QWidget* parent = nullptr);
  ~FilterBox() override;

  // Shows the filter's text, whether it is switched on, and the texts of the
  // recently used filters (most recent first) for the drop-down.
  void Show(const QString& filterText, bool enabled, const QStringList& recent);
  // The height the box needs in the grid's font.
  int PreferredHeight() const;

  QToolButton* ClearButton() const { return clear_; }
  QCheckBox* EnabledBox() const { return enabled_; }
  QLabel* TextLabel() const { return text_; }
  QToolButton* RecentButton() const { return recentButton_; }
  QPushButton* CustomizeButton() const { return customize_; }
  // The drop-down list of recent filters; visible while it is open.
  QMenu* RecentMenu() const { return recentMenu_; }
  // The filter's text as shown.
  QString FilterText() const { return fullText_; }

  // Reports: the clear button was pressed; the check box was switched by
  // the user; recent filter `index` was chosen; "Customize..." was pressed.
  std::function<void()> clearRequested;
  std::function<void(bool enabled)> enabledChanged;
  std::function<void(int index)> recentChosen;
  std::function<void()> customizeRequested;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Opens the drop-down of recent filters under its button, without waiting
  // for a choice.
  void openRecentMenu();
  // Elides the text to the label's width.
  void updateTextLabel();

  QToolButton* clear_ = nullptr;
  QCheckBox* enabled_ = nullptr;
  QLabel* text_ = nullptr;
  QToolButton* recentButton_ = nullptr;
  QPushButton* customize_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QString fullText_;
  QStringList recent_;
};

}  // namespace rowdesk
