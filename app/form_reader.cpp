/*
 * Builds a window's components from a parsed description and loads the description text from the
 * Qt resources. FormReader::Read walks the tree depth first. It creates, names and attaches each
 * component and assigns its plain properties at once, but holds back "@name" references until the
 * whole tree exists. It also records the order of the load notifications for Load.
 */
#include "app/form_reader.h"

#include <QFile>

#include "app/form.h"
#include "data/exception.h"

namespace rowdesk {

std::string FormDescriptionText(std::string_view className) {
  const QString name =
      QString::fromUtf8(className.data(), static_cast<qsizetype>(className.size()));
  QFile file(QStringLiteral(":/forms/") + name + QStringLiteral(".form"));
  if (!file.open(QIODevice::ReadOnly)) {
    throw ResourceNotFound("Resource " + std::string(className) + " not found");
  }
  const QByteArray text = file.readAll();
  return std::string(text.constData(), static_cast<std::size_t>(text.size()));
}

FormReader::FormReader(Form& form, const ComponentRegistry& registry)
    : form_(form), registry_(registry) {}

void FormReader::Read(const FormEntry& root) {
  // The root entry must describe this very window class.
  if (root.className != form_.ClassName()) {
    throw ReadError("The description of " + std::string(form_.ClassName()) + " is one of " +
                    root.className);
  }
  // The window goes first in the load list. ReadComponent appends each component only after
  // everything nested in it.
  loadList_.push_back(&form_);
  form_.SetName(root.name);
  AssignProperties(form_, root);
  for (const FormEntry& child : root.children) ReadComponent(form_, child);
  // References are resolved only now, so a property may name a component that appears later in the
  // text, as DataSet: @tbl1 before Table tbl1.
  for (const PendingReference& reference : references_) {
    Component* target = Find(reference.target);
    if (target == nullptr) {
      throw ReadError("Error reading " + reference.component->Name() + "." + reference.property +
                      ": Component " + reference.target + " not found");
    }
    reference.component->SetReference(reference.property, target);
  }
}

void FormReader::ReadComponent(Component& parent, const FormEntry& entry) {
  // Names are unique across the whole window, the window's own name included, because Find checks
  // the window as well.
  if (Find(entry.name) != nullptr) {
    throw ReadError("A component named " + entry.name + " already exists");
  }
  Component& component = form_.Adopt(registry_.Create(entry.className));
  component.SetName(entry.name);
  parent.AttachChild(&component);
  form_.BindMember(entry.name, &component);
  AssignProperties(component, entry);
  for (const FormEntry& child : entry.children) ReadComponent(component, child);
  loadList_.push_back(&component);
}

void FormReader::AssignProperties(Component& component, const FormEntry& entry) {
  for (const FormProperty& property : entry.properties) {
    if (property.reference) {
      references_.push_back({&component, property.name, *property.reference});
    } else {
      component.SetProperty(property.name, property.value);
    }
  }
}

void FormReader::Override(std::string_view component, std::string_view property,
                          const PropertyValue& value) {
  Component* target = Find(component);
  if (target == nullptr) throw ReadError("Component " + std::string(component) + " not found");
  target->SetProperty(property, value);
}

void FormReader::Load(const LoadContext& context) {
  for (Component* component : loadList_) component->Loaded(context);
  form_.AlignChildren();
}

Component* FormReader::Find(std::string_view name) const {
  // An empty name never matches, not even a component that has no name.
  if (name.empty()) return nullptr;
  if (form_.Name() == name) return &form_;
  for (const auto& component : form_.Components()) {
    if (component->Name() == name) return component.get();
  }
  return nullptr;
}

}  // namespace rowdesk
