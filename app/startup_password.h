// StartupPassword: the database password of one start-up, asked for once.
// A password read for a script (--password-file, --password-stdin) is the
// answer to the first request, in place of the dialog; without one the
// user is asked. When the tables are listed before the window is built, the
// answer that listed them is kept (a share of the same bytes, not a copy)
// and handed to the window's open, so that the password is asked for once,
// right or wrong. Wipe empties every hold this object has; it is wiped when
// it goes too. The password is a Secret throughout: never shown, never
// written to a log or a message.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "data/password_request.h"
#include "data/secret.h"

namespace rowdesk {

class StartupPassword {
 public:
  // `given`: the password read for a script, or null; it is handed over
  // (and so leaves `given`) on the first request. `ask`: how the user is
  // asked when nothing was given (AskPasswordInDialog in the program).
  StartupPassword(std::shared_ptr<Secret> given, PasswordRequest ask);
  ~StartupPassword();
  StartupPassword(const StartupPassword&) = delete;
  StartupPassword& operator=(const StartupPassword&) = delete;

  // The request for listing the tables: answers as Ask does and keeps the
  // answer for the open. The request refers to this object, which must
  // outlive its use.
  PasswordRequest ForListing();
  // The request for the window's open: the answer kept from the listing,
  // handed over once; otherwise as Ask does.
  PasswordRequest ForOpen();
  // Answers a request: the given password (once), else the user's answer.
  std::optional<Secret> Ask(const std::string& database);
  // Whether an answer of the listing waits for the open.
  bool HoldsListingAnswer() const { return listingAnswer_.has_value(); }

  // Overwrites the given password and forgets the kept answer, overwriting
  // its bytes unless the listing's caller still holds them.
  void Wipe();

 private:
  std::shared_ptr<Secret> given_;
  PasswordRequest ask_;
  // A password answered while the tables were listed, for the window's open.
  std::optional<Secret> listingAnswer_;
};

}  // namespace rowdesk
