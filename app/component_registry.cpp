/*
 * Maps the class names a form description may name to factories that create components. Standard
 * fills a registry with the seven classes of the program's windows, and Register replaces any
 * entry for the same name. Create looks the name up without copying it, and it raises ReadError
 * both for a name that is not registered and for a factory that returns nothing.
 */
#include "app/component_registry.h"

#include "data/connection.h"
#include "data/data_source.h"
#include "data/exception.h"
#include "data/table.h"
#include "grid/grid_column.h"
#include "grid/grid_level.h"
#include "grid/grid_table_view.h"
#include "grid/widgets/grid.h"

namespace rowdesk {

namespace {

// T must be default-constructible and derive from Component; the unique_ptr<T> is converted to
// unique_ptr<Component> at once, so every factory has the same signature.
template <class T>
ComponentRegistry::Factory FactoryOf() {
  return [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
}

}  // namespace

ComponentRegistry ComponentRegistry::Standard() {
  ComponentRegistry registry;
  registry.Register("Grid", FactoryOf<Grid>());
  registry.Register("GridTableView", FactoryOf<GridTableView>());
  registry.Register("GridColumn", FactoryOf<GridColumn>());
  registry.Register("GridLevel", FactoryOf<GridLevel>());
  registry.Register("DataSource", FactoryOf<DataSource>());
  registry.Register("Connection", FactoryOf<Connection>());
  registry.Register("Table", FactoryOf<Table>());
  return registry;
}

void ComponentRegistry::Register(std::string className, Factory factory) {
  // operator[] overwrites, so the last Register call for a name wins.
  factories_[std::move(className)] = std::move(factory);
}

bool ComponentRegistry::Contains(std::string_view className) const {
  // The std::less<> comparator lets find take a string_view directly, so no std::string is built
  // for the lookup.
  return factories_.find(className) != factories_.end();
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view className) const {
  const auto found = factories_.find(className);
  if (found == factories_.end()) {
    throw ReadError("Class " + std::string(className) + " not found");
  }
  std::unique_ptr<Component> component = found->second();
  // For example, a factory registered as [] { return nullptr; } is reported here, so callers never
  // receive a null component.
  if (!component) throw ReadError("Class " + std::string(className) + " created no component");
  return component;
}

}  // namespace rowdesk
