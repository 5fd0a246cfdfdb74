// ErrorOf: runs an operation and tells what it raised, as
// "ClassName: message", or "no error"; so that a table of cases can state
// the expected error as one text.
#pragma once

#include <string>

#include "data/exception.h"

namespace rowdesk::testing {

template <class Operation>
std::string ErrorOf(Operation&& operation) {
  try {
    operation();
  } catch (const Exception& e) {
    return std::string(e.ClassName()) + ": " + e.Message();
  }
  return "no error";
}

}  // namespace rowdesk::testing
