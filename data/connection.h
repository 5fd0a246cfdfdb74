// Connection: the database connection a table reads through.
#pragma once

#include <memory>
#include <string>

#include "data/component.h"
#include "data/provider.h"

namespace rowdesk {

class Connection : public Component {
 public:
  Connection() = default;
  ~Connection() override;
  std::string_view ClassName() const override { return "Connection"; }

  const std::string& ConnectionString() const { return connectionString_; }
  void SetConnectionString(std::string text) { connectionString_ = std::move(text); }
  bool Connected() const { return provider_ != nullptr; }
  // Opens the database; raises DatabaseError with the provider's text.
  void Open();
  void Close();
  ProviderConnection* Provider() const { return provider_.get(); }

  void SetProperty(std::string_view property, const PropertyValue& value) override;
  void Loaded(const LoadContext& context) override;

 private:
  void SetProviderName(const std::string& name);

  std::string connectionString_;
  bool loginPrompt_ = true;
  std::string mode_;
  bool connectPending_ = false;  // Connected true read from the description
  std::unique_ptr<ProviderConnection> provider_;
};

}  // namespace rowdesk
