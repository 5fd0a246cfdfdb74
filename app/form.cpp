#include "app/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QPalette>
#include <QResizeEvent>

#include <algorithm>
#include <cstdlib>

#include "app/application.h"

namespace rowdesk {

namespace {

// Logical pixels are stated at this density.
constexpr int kLogicalPixelsPerInch = 96;

// v * numerator / denominator rounded to the nearest integer, a half away
// from zero.
int ScaleRounded(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  const long long rounded =
      product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
  return static_cast<int>(rounded);
}

// The system colours a description may name, by the palette role that
// carries them here.
bool PaletteRoleOf(const std::string& name, QPalette::ColorRole& role) {
  static const std::pair<const char*, QPalette::ColorRole> kRoles[] = {
      {"clBtnFace", QPalette::Button},      {"clBtnText", QPalette::ButtonText},
      {"clWindow", QPalette::Base},         {"clWindowText", QPalette::WindowText},
      {"clHighlight", QPalette::Highlight}, {"clHighlightText", QPalette::HighlightedText},
      {"clInfoBk", QPalette::ToolTipBase},  {"clInfoText", QPalette::ToolTipText},
      {"clBtnShadow", QPalette::Dark},      {"clBtnHighlight", QPalette::Light},
  };
  for (const auto& [known, knownRole] : kRoles) {
    if (name == known) {
      role = knownRole;
      return true;
    }
  }
  return false;
}

}  // namespace

Form::Form() = default;

Form::~Form() {
  hide();
  // Child controls go first, with the window's system resources; then the
  // other components, last created first, so a table closes before its
  // connection. Destroying a child control removes it from the window's
  // children, so QWidget's own clean-up never sees it again.
  for (auto it = components_.rbegin(); it != components_.rend(); ++it) {
    if (dynamic_cast<QWidget*>(it->get()) != nullptr) it->reset();
  }
  childControls_.clear();
  while (!components_.empty()) components_.pop_back();
}

void Form::SetProperty(std::string_view property, const PropertyValue& value) {
  if (property == "Left") {
    designLeft_ = static_cast<int>(IntegerOf(property, value));  // the system places the window
  } else if (property == "Top") {
    designTop_ = static_cast<int>(IntegerOf(property, value));
  } else if (property == "Caption") {
    setWindowTitle(QString::fromStdString(StringOf(property, value)));
  } else if (property == "ClientWidth") {
    clientWidth_ = static_cast<int>(IntegerOf(property, value));
  } else if (property == "ClientHeight") {
    clientHeight_ = static_cast<int>(IntegerOf(property, value));
  } else if (property == "Color") {
    QPalette colors = palette();
    colors.setColor(QPalette::Window, ColorOf(property, value));
    setPalette(colors);
  } else if (property == "Font.Charset") {
    fontCharset_ = IdentifierOf(property, value);  // text is Unicode: no effect
  } else if (property == "Font.Color") {
    fontColor_ = ColorOf(property, value);
  } else if (property == "Font.Height") {
    fontHeight_ = static_cast<int>(IntegerOf(property, value));
  } else if (property == "Font.Name") {
    fontName_ = StringOf(property, value);
  } else if (property == "Font.Style") {
    const auto* styles = std::get_if<IdentifierSet>(&value);
    if (styles == nullptr) {
      InvalidValue(property);
    }
    fontBold_ = fontItalic_ = fontUnderline_ = fontStrikeOut_ = false;
    for (const std::string& style : *styles) {
      if (style == "fsBold") {
        fontBold_ = true;
      } else if (style == "fsItalic") {
        fontItalic_ = true;
      } else if (style == "fsUnderline") {
        fontUnderline_ = true;
      } else if (style == "fsStrikeOut") {
        fontStrikeOut_ = true;
      } else {
        InvalidValue(property);
      }
    }
  } else if (property == "PixelsPerInch") {
    const auto density = IntegerOf(property, value);
    if (density <= 0 || density > 10000) {
      InvalidValue(property);
    }
    pixelsPerInch_ = static_cast<int>(density);
  } else if (property == "TextHeight") {
    textHeight_ = static_cast<int>(IntegerOf(property, value));  // recorded only
  } else {
    UnknownProperty(property);
  }
}

QColor Form::ColorOf(std::string_view property, const PropertyValue& value) const {
  if (const auto* code = std::get_if<std::int64_t>(&value)) {
    // 0x00BBGGRR, as colour values are stored.
    return QColor(static_cast<int>(*code & 0xFF), static_cast<int>((*code >> 8) & 0xFF),
                  static_cast<int>((*code >> 16) & 0xFF));
  }
  QPalette::ColorRole role{};
  if (PaletteRoleOf(IdentifierOf(property, value), role)) {
    return QApplication::palette().color(role);
  }
  InvalidValue(property);
}

int Form::FromDescriptionPixels(int value) const {
  return ScaleRounded(value, kLogicalPixelsPerInch, pixelsPerInch_);
}

void Form::AttachChild(Component* child) {
  auto* control = dynamic_cast<QWidget*>(child);
  if (control == nullptr) return;  // owned by the window; nothing to attach
  control->setParent(this);
  childControls_.push_back(control);
  control->setGeometry(rect());
}

void Form::Loaded(const LoadContext& context) {
  (void)context;
  QFont font;
  const QString family = QString::fromStdString(fontName_);
  if (!family.isEmpty() && QFontDatabase::hasFamily(family)) {
    font.setFamily(family);
  } else {
    // Without the named family, the system's sans-serif at the same height.
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  }
  if (fontHeight_ != 0) font.setPixelSize(FromDescriptionPixels(std::abs(fontHeight_)));
  font.setBold(fontBold_);
  font.setItalic(fontItalic_);
  font.setUnderline(fontUnderline_);
  font.setStrikeOut(fontStrikeOut_);
  setFont(font);
  if (fontColor_.isValid()) {
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, fontColor_);
    setPalette(colors);
  }
  if (clientWidth_ > 0 && clientHeight_ > 0) {
    resize(FromDescriptionPixels(clientWidth_), FromDescriptionPixels(clientHeight_));
  }
}

Component& Form::Adopt(std::unique_ptr<Component> component) {
  components_.push_back(std::move(component));
  return *components_.back();
}

void Form::BindMember(const std::string& name, Component* component) {
  const auto found = members_.find(name);
  if (found != members_.end()) found->second(component);
}

void Form::AlignChildren() {
  QRect area = rect();
  if (bottomLine_ != nullptr && !bottomLine_->isHidden()) {
    const int wanted = bottomLine_->hasHeightForWidth() ? bottomLine_->heightForWidth(area.width())
                                                        : bottomLine_->sizeHint().height();
    const int height = std::min(wanted, area.height());
    area.setBottom(area.bottom() - height);
    bottomLine_->setGeometry(0, area.bottom() + 1, area.width(), height);
  }
  for (QWidget* control : childControls_) control->setGeometry(area);
}

void Form::SetBottomLine(QWidget* line) {
  bottomLine_ = line;
  AlignChildren();
}

void Form::closeEvent(QCloseEvent* event) {
  // Not while a write waits for a lock: the wait's box offers to stop it.
  if (const Application* app = Application::Instance(); app != nullptr && app->WriteWaiting()) {
    event->ignore();
    return;
  }
  if (!CanClose()) {
    event->ignore();
    return;
  }
  if (closeHandler_) {
    // The window stays on screen until it is destroyed.
    event->ignore();
    closeHandler_();
    return;
  }
  event->accept();
}

void Form::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AlignChildren();
}

}  // namespace rowdesk
