// The texts of the two error boxes: the application error box, which reports
// an exception during the run, and the last-chance box, for an exception that
// nothing else may report.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace rowdesk {

// Returns `text` with "." appended when it is not empty and the code of its
// last character is greater than that of "." (so letters, digits, "?", ":" and
// "/" get a full stop; ".", "!", ",", ")", "-", blanks and line breaks don't).
// The text is UTF-8: a last character beyond ASCII also gets the full stop.
std::string WithFullStop(std::string text);

// Returns the message the application error box shows for `error` (before the
// full stop): its own message; for an exception that carries a chain of inner
// exceptions (std::nested_exception), the innermost message when it is not
// empty, otherwise the messages of the whole chain joined by line breaks.
std::string ErrorBoxMessage(const std::exception& error);

// Returns the class name that the last-chance box names: ClassName() of the
// system's exceptions, the demangled type name of any other.
std::string ExceptionClassName(const std::exception& error);

// Where an address lies: the file name (without directory) of the loaded
// module that contains it, and its offset from that module's load address.
// An address in no module gives `executableName` and the address less 0x1000;
// a null address (a raise site that was not recorded) gives `executableName`
// and offset 0.
struct CodeLocation {
  std::string module;
  std::uintptr_t offset = 0;
};
CodeLocation LocateCode(const void* address, std::string_view executableName);

// Formats the last-chance text "Exception %s in module %s at %p.\r\n%s%s\r\n"
// with the class name, the module, the offset as at least eight upper-case
// hexadecimal digits, the message and "." when the message is not empty and
// does not end in "."; the result is cut to 1023 characters (code points,
// never inside one).
std::string FormatLastChanceText(std::string_view className, std::string_view module,
                                 std::uintptr_t offset, std::string_view message);

// Returns the last-chance text for the exception `error`: the system's
// exceptions give their class, raise site and message; any other object gives
// its type name, `executableName`, offset 0 and no message.
std::string LastChanceText(std::exception_ptr error, std::string_view executableName);

}  // namespace rowdesk
