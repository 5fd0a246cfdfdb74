// Form: a top-level window built from its form description. The window owns
// every component the description creates and destroys them when it goes.
#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/component.h"
#include "data/exception.h"

namespace rowdesk {

class Form : public QWidget, public Component {
  Q_OBJECT

 public:
  Form();
  // Hides the window, then destroys its components: its child controls
  // first, then every other component, last created first.
  ~Form() override;

  // The class name under which the window's description is stored.
  std::string_view ClassName() const override { return "Form"; }

  // The window's own description properties: Left, Top, Caption,
  // ClientWidth, ClientHeight, Color, Font.Charset, Font.Color, Font.Height,
  // Font.Name, Font.Style, PixelsPerInch and TextHeight. The client size and
  // the font are recorded and take effect in Loaded.
  void SetProperty(std::string_view property, const PropertyValue& value) override;
  // A control nested in the window's description becomes a child control that
  // fills the client area; a non-visual component needs no attachment.
  void AttachChild(Component* child) override;
  // Applies the font and the client size of the description (in logical
  // pixels, which the platform scales to the screen's density).
  void Loaded(const LoadContext& context) override;

  // Takes ownership of a component created for the window's description; the
  // components are kept in creation order.
  Component& Adopt(std::unique_ptr<Component> component);
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  // Points the member declared for `name` at `component`. A component whose
  // class does not fit the member raises ReadError; a name without a member
  // is fine.
  void BindMember(const std::string& name, Component* component);
  // Lays out the child controls: each fills the client area, or, while the
  // bottom line is shown, the part of it above that line.
  void AlignChildren();
  // Makes `line` (a child widget of the window, which owns it) the line
  // along the bottom of the client area, as high as it needs at the window's
  // width (a line that wraps its text grows by a line for each line it
  // wraps to; any other is as high as its size hint asks). While it is
  // hidden it takes no room and the client area is the child controls'
  // alone; call AlignChildren after showing or hiding it or changing its text.
  void SetBottomLine(QWidget* line);

  // The client size stated in the description, in pixels at its density.
  QSize DescriptionClientSize() const { return {clientWidth_, clientHeight_}; }
  // What happens when the window is asked to close: with a handler the
  // handler runs and the window stays on screen; without one it hides.
  void SetCloseHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

  // Whether the window may close now; asked before every close the user
  // starts. A window holding unsaved work asks the user here.
  virtual bool CanClose() { return true; }
  // The desktop session is ending: no one is there to ask, and the window
  // closes whatever it answers. Unsaved work is kept where it can be.
  virtual void SessionEnding() {}

 protected:
  // Declares the member that refers to the component named `name` once it is
  // created; derived windows call this in their constructors.
  template <class T>
  void DeclareMember(const std::string& name, T*& member) {
    members_[name] = [&member, name](Component* component) {
      T* typed = dynamic_cast<T*>(component);
      if (typed == nullptr) {
        throw ReadError("Invalid class " + std::string(component->ClassName()) + " for component " +
                        name);
      }
      member = typed;
    };
  }

  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QColor ColorOf(std::string_view property, const PropertyValue& value) const;
  int FromDescriptionPixels(int value) const;

  std::vector<std::unique_ptr<Component>> components_;  // creation order
  std::vector<QWidget*> childControls_;                 // the ones that fill the client area
  QWidget* bottomLine_ = nullptr;                       // see SetBottomLine
  std::map<std::string, std::function<void(Component*)>> members_;
  std::function<void()> closeHandler_;

  // Recorded while the description is read.
  int designLeft_ = 0;
  int designTop_ = 0;
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  int pixelsPerInch_ = 96;
  int textHeight_ = 0;
  std::string fontName_;
  int fontHeight_ = 0;
  std::string fontCharset_;
  QColor fontColor_;
  bool fontBold_ = false;
  bool fontItalic_ = false;
  bool fontUnderline_ = false;
  bool fontStrikeOut_ = false;
};

}  // namespace rowdesk
