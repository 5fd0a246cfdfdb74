/*
 * Hands the start-up's database password to the two requests made while starting, the table
 * listing's and the window's open. A given password is preferred over the dialog, and an answer
 * got while listing is kept and passed on to the open instead of asking a second time.
 */
#include "app/startup_password.h"

#include <utility>

namespace rowdesk {

StartupPassword::StartupPassword(std::shared_ptr<Secret> given, PasswordRequest ask)
    : given_(std::move(given)), ask_(std::move(ask)) {}

StartupPassword::~StartupPassword() { Wipe(); }

std::optional<Secret> StartupPassword::Ask(const std::string& database) {
  // A password given for a script is handed over (and so leaves its holder);
  // the dialog never replaces it.
  if (given_) return std::move(*given_);
  if (!ask_) return std::nullopt;
  return ask_(database);
}

PasswordRequest StartupPassword::ForListing() {
  return [this](const std::string& database) -> std::optional<Secret> {
    std::optional<Secret> answer = Ask(database);
    if (answer) listingAnswer_.emplace(answer->Share());
    return answer;
  };
}

PasswordRequest StartupPassword::ForOpen() {
  return [this](const std::string& database) -> std::optional<Secret> {
    if (listingAnswer_) {
      // Moving out leaves the optional engaged, so the reset is what lets the kept answer serve
      // one open only; a later open goes back to Ask.
      std::optional<Secret> answer = std::move(listingAnswer_);
      listingAnswer_.reset();
      return answer;
    }
    return Ask(database);
  };
}

void StartupPassword::Wipe() {
  if (given_) given_->Wipe();
  if (listingAnswer_) listingAnswer_->Wipe();
  listingAnswer_.reset();
}

}  // namespace rowdesk
