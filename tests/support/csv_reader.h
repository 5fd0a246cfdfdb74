// ReadCsv: reads a CSV file back as RFC 4180 describes it, strictly, for
// tests of what rowdesk exports: every line ends in CR LF, a quoted field
// holds anything with its quotes doubled, an unquoted one holds no quote,
// CR or LF. Each field says whether it was quoted, so a test can tell an
// empty field (Null) from "" (empty text).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rowdesk::testing {

struct CsvField {
  std::string text;
  bool quoted = false;
  // How a test names it: the text, or <null> for an empty unquoted field.
  std::string Shown() const { return !quoted && text.empty() ? "<null>" : text; }
};
using CsvRecord = std::vector<CsvField>;

// The records of `text`; throws std::runtime_error naming the byte offset
// where the text breaks the format.
inline std::vector<CsvRecord> ReadCsv(std::string_view text) {
  std::vector<CsvRecord> records;
  std::size_t at = 0;
  auto fail = [&at](const char* what) {
    throw std::runtime_error(std::string(what) + " at byte " + std::to_string(at));
  };
  while (at < text.size()) {
    CsvRecord record;
    for (;;) {
      CsvField field;
      if (at < text.size() && text[at] == '"') {
        field.quoted = true;
        ++at;
        for (;;) {
          if (at >= text.size()) fail("an unended quoted field");
          if (text[at] == '"') {
            if (at + 1 < text.size() && text[at + 1] == '"') {
              field.text += '"';
              at += 2;
              continue;
            }
            ++at;
            break;
          }
          field.text += text[at++];
        }
      } else {
        while (at < text.size() && text[at] != ',' && text[at] != '\r') {
          if (text[at] == '"' || text[at] == '\n') fail("a quote or LF in an unquoted field");
          field.text += text[at++];
        }
      }
      record.push_back(std::move(field));
      if (at < text.size() && text[at] == ',') {
        ++at;
        continue;
      }
      if (text.substr(at, 2) != "\r\n") fail("a line that does not end in CR LF");
      at += 2;
      break;
    }
    records.push_back(std::move(record));
  }
  return records;
}

// The records with each field as Shown() names it.
inline std::vector<std::vector<std::string>> ShownCsv(std::string_view text) {
  std::vector<std::vector<std::string>> shown;
  for (const CsvRecord& record : ReadCsv(text)) {
    std::vector<std::string> fields;
    for (const CsvField& field : record) fields.push_back(field.Shown());
    shown.push_back(std::move(fields));
  }
  return shown;
}

}  // namespace rowdesk::testing
