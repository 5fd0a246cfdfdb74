#include "data/connection.h"

#include "data/connection_string.h"
#include "data/exception.h"
#include "data/load_scheduler.h"
#include "data/names.h"

namespace rowdesk {

Connection::~Connection() { Close(); }

void Connection::Open() { Open(PasswordRequest()); }

void Connection::Open(const PasswordRequest& request) {
  if (Connected()) return;
  const rowdesk::ConnectionString parsed = rowdesk::ConnectionString::Parse(connectionString_);
  try {
    provider_ = OpenProvider(parsed, request);
  } catch (const DatabaseError&) {
    throw;
  } catch (const Exception& e) {
    // Errors of the engine's open reach the caller as the connection's own.
    throw DatabaseError(e.Message());
  }
  provider_->SetLockWait(lockWait_);
  SetLoadScheduler(loadScheduler_);
  // Persist Security Info=False (the default): no password is kept once open.
  const auto persist = parsed.Get("Persist Security Info");
  if (!persist || !SameNameIgnoringCase(*persist, "true")) {
    connectionString_ = parsed.WithoutSecrets();
  }
}

void Connection::Close() { provider_.reset(); }

void Connection::SetLockWait(LockWait* lockWait) {
  lockWait_ = lockWait;
  if (provider_ != nullptr) provider_->SetLockWait(lockWait);
}

void Connection::SetLoadScheduler(LoadScheduler* scheduler) {
  loadScheduler_ = scheduler;
  if (provider_ == nullptr) return;
  provider_->SetReadInSteps(scheduler != nullptr
                                ? std::optional<std::chrono::milliseconds>(scheduler->FirstRowsTime())
                                : std::nullopt);
}

void Connection::SetProviderName(const std::string& name) {
  // The provider is the connection string's Provider= entry.
  rowdesk::ConnectionString parsed = rowdesk::ConnectionString::Parse(connectionString_);
  std::string text = "Provider=" + name;
  for (const auto& [key, value] : parsed.Entries()) {
    if (SameNameIgnoringCase(key, "Provider")) continue;
    text += ";" + key + "=" + rowdesk::ConnectionString::Quote(value);
  }
  connectionString_ = text;
}

void Connection::SetProperty(std::string_view property, const PropertyValue& value) {
  if (property == "ConnectionString") {
    connectionString_ = StringOf(property, value);
  } else if (property == "Provider") {
    SetProviderName(StringOf(property, value));
  } else if (property == "Connected") {
    connectPending_ = BoolOf(property, value);
  } else if (property == "LoginPrompt") {
    loginPrompt_ = BoolOf(property, value);
  } else if (property == "Mode") {
    // Share-deny-none is the only mode: other programs may always use the file.
    mode_ = IdentifierOf(property, value);
  } else if (property == "Left" || property == "Top") {
    IntegerOf(property, value);  // a place on the design surface; no effect while running
  } else {
    UnknownProperty(property);
  }
}

void Connection::Loaded(const LoadContext& context) {
  if (!connectPending_) return;
  try {
    Open(context.requestPassword);
  } catch (...) {
    context.handleException();
  }
}

}  // namespace rowdesk
