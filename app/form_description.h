// The text of a form description and the tree it is read into.
//
// A description is one entry: a class name, a component name and, in braces,
// the component's properties followed by its nested entries:
//
//   # A comment runs to the end of its line.
//   Form2 form2 {
//     Caption: "Form2"          # a string: double quotes, UTF-8, \" \\ \n \t
//     ClientWidth: 624          # an integer
//     Font.Style: []            # a list of identifiers: [fsBold, fsItalic]
//     Grid grid1 {              # a nested entry
//       Align: alClient         # an identifier (an enumerator)
//       TabOrder: 0
//     }
//     DataSource ds1 {
//       DataSet: @tbl1          # a reference to the component named tbl1
//     }
//     Connection con1 { Connected: true }   # true / false
//   }
//
// Property names may be dotted (Font.Height, DataController.DataSource). Line
// breaks and blanks only separate tokens. Within an entry every property
// comes before the first nested entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/component.h"

namespace rowdesk {

struct FormProperty {
  std::string name;
  PropertyValue value;                   // the value; unused for a reference
  std::optional<std::string> reference;  // the component named by "@name"
  int line = 0;
};

struct FormEntry {
  std::string className;
  std::string name;
  int line = 0;
  std::vector<FormProperty> properties;  // in the order of the text
  std::vector<FormEntry> children;       // in the order of the text
};

// Reads the text of a description into its tree. Text that does not follow
// the format raises ReadError naming `sourceName` and the line.
FormEntry ParseFormDescription(std::string_view text, std::string_view sourceName);

}  // namespace rowdesk
