// The exception classes of rowdesk. Every failure is raised as one of these
// and reported in one place (the application object); nothing is shown where
// it is raised.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace rowdesk {

// Base of all of the system's exceptions. It remembers the code address that
// raised it, so the last-chance report can name the module and offset. Its
// message never repeats the password of a URI it names (a file name, a
// table name or a server's words may hold one): WithoutUriPasswords leaves
// it out, wherever the message was made.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message);
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }
  // The class name as the reports show it ("DatabaseError", ...).
  virtual std::string_view ClassName() const { return "Exception"; }
  const void* RaiseAddress() const { return raiseAddress_; }

 private:
  std::string message_;
  const void* raiseAddress_;
};

#define ROWDESK_EXCEPTION_CLASS(Name, Base)                           \
  class Name : public Base {                                          \
   public:                                                            \
    using Base::Base;                                                 \
    std::string_view ClassName() const override { return #Name; }     \
  }

// Raised by the table, the data source and the connection themselves.
ROWDESK_EXCEPTION_CLASS(DatabaseError, Exception);
// A provider call failed; the text is the provider's, trimmed.
ROWDESK_EXCEPTION_CLASS(ProviderError, Exception);
// A provider object could not be created for a system reason.
ROWDESK_EXCEPTION_CLASS(ProviderSysError, Exception);
// A silent abort: reported by nobody.
ROWDESK_EXCEPTION_CLASS(Abort, Exception);
// A form description is missing.
ROWDESK_EXCEPTION_CLASS(ResourceNotFound, Exception);
// A form description could not be read.
ROWDESK_EXCEPTION_CLASS(ReadError, Exception);
// A value a field refuses (text that is not a number, a date out of range).
ROWDESK_EXCEPTION_CLASS(ConvertError, Exception);
// A file could not be written (an export: no such folder, the disk full).
ROWDESK_EXCEPTION_CLASS(WriteError, Exception);

#undef ROWDESK_EXCEPTION_CLASS

// "%s: %s" with a component's name, as the data components name themselves.
std::string WithComponentName(std::string_view componentName, std::string_view message);

// The provider error text rule: trailing blanks, control characters and full
// stops are removed; an empty text becomes "Provider error %.8x".
std::string ProviderErrorText(std::string_view description, unsigned code);

}  // namespace rowdesk
