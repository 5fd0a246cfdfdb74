// FormReader: builds a window's components from its form description.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/component_registry.h"
#include "app/form_description.h"
#include "data/component.h"

namespace rowdesk {

class Form;

// A property assigned after the description has been read and before the
// load notifications (the start-up uses it for a connection string given on
// the command line).
struct PropertyOverride {
  std::string component;
  std::string property;
  PropertyValue value;
};

// The text of the description stored for the window class `className`
// (resource ":/forms/<className>.form"). Raises ResourceNotFound
// "Resource <className> not found" when there is none.
std::string FormDescriptionText(std::string_view className);

// Reads one description into one window, in three steps that the caller runs
// in order: Read, then any Override, then Load.
class FormReader {
 public:
  FormReader(Form& form, const ComponentRegistry& registry);

  // Reads the description: assigns the window's own properties; creates each
  // nested component in reading order through the registry, with the window
  // as owner, names it, attaches it to its parent entry, points the window's
  // member at it and assigns its properties in order. Properties that name a
  // component ("@name") are recorded and assigned, in reading order, once the
  // whole description has been read. Every failure raises; the components
  // created so far stay with the window, which the caller then destroys.
  void Read(const FormEntry& root);
  // Assigns `property` of the component named `component` (the window's own
  // name included); an unknown component raises ReadError.
  void Override(std::string_view component, std::string_view property, const PropertyValue& value);
  // Sends the load notifications: the window first, then every component
  // after everything nested in it; then lays out the child controls.
  void Load(const LoadContext& context);

  // The order of the load notifications.
  const std::vector<Component*>& LoadList() const { return loadList_; }

 private:
  void ReadComponent(Component& parent, const FormEntry& entry);
  void AssignProperties(Component& component, const FormEntry& entry);
  Component* Find(std::string_view name) const;

  struct PendingReference {
    Component* component;
    std::string property;
    std::string target;
  };

  Form& form_;
  const ComponentRegistry& registry_;
  std::vector<Component*> loadList_;
  std::vector<PendingReference> references_;
};

}  // namespace rowdesk
