// PasswordRequest: how the data layer asks for a database password that the
// connection string does not give. The application sets it (it may ask the
// user in a dialog, or hand over a password given for scripts); the data
// layer only calls it, and never keeps the answer.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "data/secret.h"

namespace rowdesk {

// Called with the absolute path of the database file that needs a password.
// Returns the password, or nullopt when none is given (the user declined);
// the open then fails as it does for a wrong password.
using PasswordRequest = std::function<std::optional<Secret>(const std::string& file)>;

}  // namespace rowdesk
