/*
 * Default behaviour of Component. Each property, reference or child that a subclass does not
 * handle raises ReadError naming the component and the property. The typed helpers return the
 * value's alternative or raise the same error, so SetProperty overrides can fall back on these for
 * anything they do not handle.
 */
#include "data/component.h"

#include "data/exception.h"

namespace rowdesk {

void Component::SetProperty(std::string_view property, const PropertyValue& value) {
  (void)value;
  UnknownProperty(property);
}

void Component::SetReference(std::string_view property, Component* target) {
  (void)target;
  UnknownProperty(property);
}

// A component that does not override this refuses every child; the message names both classes and
// the child's name.
void Component::AttachChild(Component* child) {
  throw ReadError(std::string(ClassName()) + " cannot hold " + std::string(child->ClassName()) +
                  " '" + child->Name() + "'");
}

void Component::UnknownProperty(std::string_view property) const {
  throw ReadError("Error reading " + name_ + "." + std::string(property) +
                  ": Property does not exist");
}

void Component::InvalidValue(std::string_view property) const {
  throw ReadError("Error reading " + name_ + "." + std::string(property) +
                  ": Invalid property value");
}

// No return follows InvalidValue because it is [[noreturn]] and always throws; the same holds for
// the helpers below.
std::int64_t Component::IntegerOf(std::string_view property, const PropertyValue& value) const {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
  InvalidValue(property);
}

const std::string& Component::StringOf(std::string_view property,
                                       const PropertyValue& value) const {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  InvalidValue(property);
}

bool Component::BoolOf(std::string_view property, const PropertyValue& value) const {
  if (const auto* b = std::get_if<bool>(&value)) return *b;
  InvalidValue(property);
}

const std::string& Component::IdentifierOf(std::string_view property,
                                           const PropertyValue& value) const {
  if (const auto* id = std::get_if<Identifier>(&value)) return id->name;
  InvalidValue(property);
}

}  // namespace rowdesk
