// The form description reader. Any text either reads into a tree or raises
// ReadError; a tree that reads is written out again in the description format
// and must read back as the same tree. A tree that reads is then given to the
// form reader for the main window with the standard component classes, which
// builds it or raises one of the system's exceptions (the components are
// never loaded, so no database is opened).
#include <QApplication>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "app/component_registry.h"
#include "app/form2.h"
#include "app/form_description.h"
#include "app/form_reader.h"
#include "data/exception.h"
#include "tests/fuzz/fuzz_check.h"

namespace rowdesk::fuzz {
namespace {

// A string value in the description's quotes, escaped as the reader decodes it.
std::string QuotedString(const std::string& value) {
  std::string text = "\"";
  for (const char c : value) {
    switch (c) {
      case '"':
        text += "\\\"";
        break;
      case '\\':
        text += "\\\\";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\t':
        text += "\\t";
        break;
      default:
        text += c;
    }
  }
  return text + "\"";
}

std::string ValueText(const FormProperty& property) {
  if (property.reference) return "@" + *property.reference;
  struct Visitor {
    std::string operator()(std::int64_t number) const { return std::to_string(number); }
    std::string operator()(const std::string& text) const { return QuotedString(text); }
    std::string operator()(bool truth) const { return truth ? "true" : "false"; }
    std::string operator()(const Identifier& identifier) const { return identifier.name; }
    std::string operator()(const IdentifierSet& names) const {
      std::string text = "[";
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += ", ";
        text += names[i];
      }
      return text + "]";
    }
  };
  return std::visit(Visitor{}, property.value);
}

// The tree in the description format, one property or brace per line and
// without indentation (so that deep trees stay short). No text of the tree
// is lost, so two trees are the same when their texts are.
void Write(const FormEntry& entry, std::string& text) {
  text += entry.className + " " + entry.name + " {\n";
  for (const FormProperty& property : entry.properties) {
    text += property.name + ": " + ValueText(property) + "\n";
  }
  for (const FormEntry& child : entry.children) Write(child, text);
  text += "}\n";
}

std::string Written(const FormEntry& entry) {
  std::string text;
  Write(entry, text);
  return text;
}

void CheckWrittenTreeReadsBack(const FormEntry& root) {
  const std::string written = Written(root);
  FormEntry reread;
  try {
    reread = ParseFormDescription(written, "written.form");
  } catch (const ReadError& error) {
    ROWDESK_FUZZ_CHECK(false, "the written description does not read: %s\n%s", error.what(),
                       written.c_str());
  }
  ROWDESK_FUZZ_CHECK(Written(reread) == written, "the written description reads differently:\n%s",
                     written.c_str());
}

// Builds the main window's components from the tree. Raising one of the
// system's exceptions is a fine outcome; anything else escapes and is a fault.
void ReadIntoWindow(const FormEntry& root) {
  static const ComponentRegistry registry = ComponentRegistry::Standard();
  Form2 form;
  FormReader reader(form, registry);
  try {
    reader.Read(root);
  } catch (const Exception&) {
  }
}

}  // namespace
}  // namespace rowdesk::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  (void)argc;
  (void)argv;
  // The window and the grid are widgets; they need an application, which
  // needs no display on the offscreen platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int appArgc = 1;
  static char appName[] = "rowdesk_form_reader_fuzz";
  static char* appArgv[] = {appName, nullptr};
  static QApplication* application = new QApplication(appArgc, appArgv);
  (void)application;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rowdesk;
  FormEntry root;
  try {
    root = ParseFormDescription(fuzz::InputText(data, size), "fuzz.form");
  } catch (const ReadError&) {
    return 0;
  }
  fuzz::CheckWrittenTreeReadsBack(root);
  fuzz::ReadIntoWindow(root);
  return 0;
}
