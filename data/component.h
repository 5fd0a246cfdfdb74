// Component: a named part of a window that a form description creates, sets
// up and notifies once everything has been read.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "data/password_request.h"

namespace rowdesk {

// A property value as a form description states it: a number, a string, a
// truth value, an identifier (an enumerator such as alClient), or a list of
// identifiers ([biSystemMenu, biMinimize]).
struct Identifier {
  std::string name;
  friend bool operator==(const Identifier&, const Identifier&) = default;
};
using IdentifierSet = std::vector<std::string>;
using PropertyValue = std::variant<std::int64_t, std::string, bool, Identifier, IdentifierSet>;

// What a component may use while it receives its load notification.
struct LoadContext {
  // Reports the exception that is being handled (call inside a catch block)
  // in the application error box.
  std::function<void()> handleException;
  // Asks for a database password that a connection needs and its connection
  // string does not give; empty when no one is to be asked.
  PasswordRequest requestPassword;
};

class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  virtual std::string_view ClassName() const = 0;

  // Assigns one property read from a description. An unknown property or a
  // value of the wrong kind raises ReadError.
  virtual void SetProperty(std::string_view property, const PropertyValue& value);
  // Assigns a property whose value names another component; called after the
  // whole description has been read.
  virtual void SetReference(std::string_view property, Component* target);
  // A component nested in this one's description entry.
  virtual void AttachChild(Component* child);
  // The load notification: the description has been read and every
  // reference resolved.
  virtual void Loaded(const LoadContext& context) { (void)context; }

 protected:
  // Helpers for SetProperty implementations; they raise ReadError with the
  // property's name when the value has another kind.
  std::int64_t IntegerOf(std::string_view property, const PropertyValue& value) const;
  const std::string& StringOf(std::string_view property, const PropertyValue& value) const;
  bool BoolOf(std::string_view property, const PropertyValue& value) const;
  const std::string& IdentifierOf(std::string_view property, const PropertyValue& value) const;
  [[noreturn]] void UnknownProperty(std::string_view property) const;
  // Raises ReadError "Error reading <name>.<property>: Invalid property value".
  [[noreturn]] void InvalidValue(std::string_view property) const;

  // The enumerator an identifier names, from the property's list of names.
  template <typename Enum>
  Enum EnumeratorOf(std::string_view property, const PropertyValue& value,
                    std::initializer_list<std::pair<std::string_view, Enum>> names) const {
    const std::string& name = IdentifierOf(property, value);
    for (const auto& [text, enumerator] : names) {
      if (text == name) return enumerator;
    }
    InvalidValue(property);
  }

  // The referenced component as the class the property needs (null stays null).
  template <typename Target>
  Target* ReferenceOf(std::string_view property, Component* target) const {
    auto* typed = dynamic_cast<Target*>(target);
    if (target != nullptr && typed == nullptr) InvalidValue(property);
    return typed;
  }

 private:
  std::string name_;
};

}  // namespace rowdesk
