/*
 * Builds exception texts: each message has its URI passwords removed as it is stored, and helpers
 * prefix a component name or tidy a provider's error text.
 */
#include "data/exception.h"

#include <cstdio>

#include "data/secret.h"

namespace rowdesk {

// Not inlined, so that the return address is the code that raised the exception.
__attribute__((noinline)) Exception::Exception(std::string message)
    : message_(WithoutUriPasswords(message)), raiseAddress_(__builtin_return_address(0)) {
  // The parameter still holds the uncleaned text, so it goes to WipeText once the cleaned copy is
  // in message_.
  WipeText(message);
}

std::string WithComponentName(std::string_view componentName, std::string_view message) {
  if (componentName.empty()) return std::string(message);
  std::string text(componentName);
  text += ": ";
  text += message;
  return text;
}

std::string ProviderErrorText(std::string_view description, unsigned code) {
  std::string text(description);
  while (!text.empty()) {
    const unsigned char last = static_cast<unsigned char>(text.back());
    // Every byte up to and including a space counts as a blank, so "Disk full.\r\n" trims to "Disk
    // full".
    if (last <= ' ' || last == '.') {
      text.pop_back();
    } else {
      break;
    }
  }
  // With nothing left, code 255 gives "Provider error 000000ff".
  if (text.empty()) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "Provider error %.8x", code);
    text = buffer;
  }
  return text;
}

}  // namespace rowdesk
