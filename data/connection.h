// Connection: the database connection a table reads through.
#pragma once

#include <memory>
#include <string>

#include "data/component.h"
#include "data/password_request.h"
#include "data/provider.h"

namespace rowdesk {

class LoadScheduler;

class Connection : public Component {
 public:
  Connection() = default;
  ~Connection() override;
  std::string_view ClassName() const override { return "Connection"; }

  const std::string& ConnectionString() const { return connectionString_; }
  void SetConnectionString(std::string text) { connectionString_ = std::move(text); }
  bool Connected() const { return provider_ != nullptr; }
  // Opens the database; raises DatabaseError with the provider's text. A
  // database that needs a password the connection string does not give asks
  // `request` for it (see data/password_request.h); Open() asks no one.
  void Open();
  void Open(const PasswordRequest& request);
  void Close();
  ProviderConnection* Provider() const { return provider_.get(); }
  // Who is told while a write waits for another program's lock (see
  // data/lock_wait.h): kept for this connection's opens from now on, and
  // given at once to an open provider. Null: writes wait silently.
  void SetLockWait(LockWait* lockWait);
  // Who reads the rest of this connection's tables after their first rows
  // (see data/load_scheduler.h): kept for tables opened from now on. Null
  // (the default): a table's every row is read when it opens.
  void SetLoadScheduler(LoadScheduler* scheduler);
  LoadScheduler* GetLoadScheduler() const { return loadScheduler_; }

  void SetProperty(std::string_view property, const PropertyValue& value) override;
  // Opens the connection when the description says Connected: true, asking
  // the context's requestPassword for a password that is needed and not
  // given. Only this open asks: a later one (the table's, after this one
  // failed) does not ask again.
  void Loaded(const LoadContext& context) override;

 private:
  void SetProviderName(const std::string& name);

  std::string connectionString_;
  bool loginPrompt_ = true;
  std::string mode_;
  bool connectPending_ = false;  // Connected true read from the description
  std::unique_ptr<ProviderConnection> provider_;
  LockWait* lockWait_ = nullptr;
  LoadScheduler* loadScheduler_ = nullptr;
};

}  // namespace rowdesk
