// ComponentRegistry: the component classes a form description may name, each
// with the factory that creates a component of it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "data/component.h"

namespace rowdesk {

class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;

  // The classes of rowdesk's windows: Grid, GridTableView, GridColumn,
  // GridLevel, DataSource, Connection and Table.
  static ComponentRegistry Standard();

  // Makes `className` create its components with `factory`, replacing any
  // factory registered for it before.
  void Register(std::string className, Factory factory);
  bool Contains(std::string_view className) const;
  // Creates a new component of `className`; raises ReadError
  // "Class %s not found" for a class that is not registered.
  std::unique_ptr<Component> Create(std::string_view className) const;

 private:
  std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace rowdesk
