/*
 * Builds the texts of both error boxes from a caught exception. ErrorBoxMessage walks the
 * nested-exception chain through CollectInner, taking each link's text from OwnMessage.
 * LastChanceText rethrows an exception_ptr to sort it into the system's Exception, another
 * std::exception or any other object. It then hands a class name, module, offset and message to
 * FormatLastChanceText. For the system's exceptions, LocateCode turns the recorded raise address
 * into a module-relative offset through dladdr.
 */
#include "app/exception_text.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <vector>

#include "data/exception.h"

namespace rowdesk {

namespace {

constexpr std::size_t kLastChanceLimit = 1023;

// The demangled form of a type name, or the name as it stands when it cannot
// be demangled.
std::string Demangled(const char* mangled) {
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, so std::free releases it; on failure the pointer is
  // null and status is nonzero.
  std::unique_ptr<char, void (*)(void*)> text(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  if (status == 0 && text) return text.get();
  return mangled;
}

// The message of one exception of a chain: the system's message, what() of
// any other standard exception.
std::string OwnMessage(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error)) return own->Message();
  return error.what();
}

// Appends the messages of the exceptions nested in `error`, outermost first.
// An inner object that is no std::exception contributes an empty message.
void CollectInner(const std::exception& error, std::vector<std::string>& messages) {
  try {
    // Throws only when `error` also derives from std::nested_exception; otherwise it returns and
    // the recursion ends at the innermost link.
    std::rethrow_if_nested(error);
  } catch (const std::exception& inner) {
    messages.push_back(OwnMessage(inner));
    CollectInner(inner, messages);
  } catch (...) {
    messages.emplace_back();
  }
}

// `text` cut to at most `limit` code points, never inside a UTF-8 sequence.
std::string CutToCodePoints(std::string text, std::size_t limit) {
  std::size_t codePoints = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Continuation bytes (10xxxxxx) are skipped, so the cut lands only at the start of a code
    // point; with limit 1, "é!" keeps both bytes of é and is cut before "!".
    if ((byte & 0xC0) == 0x80) continue;  // continuation byte
    if (codePoints == limit) {
      text.resize(i);
      break;
    }
    ++codePoints;
  }
  return text;
}

std::string BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::string WithFullStop(std::string text) {
  // Comparing as unsigned char makes every byte of a non-ASCII UTF-8 character count as greater
  // than '.'.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    text += '.';
  }
  return text;
}

std::string ErrorBoxMessage(const std::exception& error) {
  std::vector<std::string> messages{OwnMessage(error)};
  CollectInner(error, messages);
  // A chain "open failed" with an empty inner message is joined as "open failed\n", because the
  // innermost text is empty.
  if (messages.size() == 1) return messages.front();
  if (!messages.back().empty()) return messages.back();
  std::string joined;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += messages[i];
  }
  return joined;
}

std::string ExceptionClassName(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error))
    return std::string(own->ClassName());
  return Demangled(typeid(error).name());
}

CodeLocation LocateCode(const void* address, std::string_view executableName) {
  if (address == nullptr) return {std::string(executableName), 0};
  Dl_info info{};
  // dladdr returns nonzero on success; the offset is taken from the module's load base, not the
  // absolute address.
  if (dladdr(address, &info) != 0 && info.dli_fname != nullptr && info.dli_fbase != nullptr) {
    return {BaseName(info.dli_fname), reinterpret_cast<std::uintptr_t>(address) -
                                          reinterpret_cast<std::uintptr_t>(info.dli_fbase)};
  }
  return {std::string(executableName), reinterpret_cast<std::uintptr_t>(address) - 0x1000};
}

std::string FormatLastChanceText(std::string_view className, std::string_view module,
                                 std::uintptr_t offset, std::string_view message) {
  // Room for every hexadecimal digit of a uintptr_t plus the terminator, so "%08" never truncates.
  char address[2 * sizeof(std::uintptr_t) + 1];
  std::snprintf(address, sizeof address, "%08" PRIXPTR, offset);
  std::string text = "Exception ";
  text += className;
  text += " in module ";
  text += module;
  text += " at ";
  text += address;
  text += ".\r\n";
  text += message;
  // A message that already ends in "." gets no second one.
  if (!message.empty() && message.back() != '.') text += '.';
  text += "\r\n";
  return CutToCodePoints(std::move(text), kLastChanceLimit);
}

std::string LastChanceText(std::exception_ptr error, std::string_view executableName) {
  // A null exception_ptr still yields a text, with class "Exception", offset 0 and no message.
  if (!error) return FormatLastChanceText("Exception", executableName, 0, "");
  try {
    std::rethrow_exception(error);
  } catch (const Exception& own) {
    const CodeLocation where = LocateCode(own.RaiseAddress(), executableName);
    return FormatLastChanceText(own.ClassName(), where.module, where.offset, own.Message());
  } catch (const std::exception& other) {
    return FormatLastChanceText(ExceptionClassName(other), executableName, 0, "");
  } catch (...) {
    // Names the type of the non-standard object being handled in this catch-all; it may be null,
    // hence "unknown".
    const std::type_info* type = abi::__cxa_current_exception_type();
    return FormatLastChanceText(type != nullptr ? Demangled(type->name()) : "unknown",
                                executableName, 0, "");
  }
}

}  // namespace rowdesk
