/*
 * Tests the form-description reader: ParseFormDescription turns text and a file name into a
 * FormEntry tree, where each entry holds a class name, a name, its properties in text order and
 * its nested entries. Faulty text throws ReadError, whose message starts with the file name and
 * the line number of the fault. FormDescriptionText returns a description compiled into the
 * program by name, and throws ResourceNotFound for a name it lacks.
 */
#include "app/form_description.h"

#include <gtest/gtest.h>

#include "app/form_reader.h"
#include "data/exception.h"

namespace rowdesk {
namespace {

TEST(FormDescriptionTest, ReadsEveryKindOfValueInOrder) {
  const FormEntry root = ParseFormDescription(R"(# a comment
Main main {
  Count: 12   # trailing comment
  Negative: -7
  Text: "a \"quoted\" \\ line\nnext\t村名"
  Yes: true
  No: false
  Kind: alClient
  Style: [fsBold, fsItalic]
  Empty: []
  Font.Height: -12
  Target: @other
})",
                                              "t.form");
  EXPECT_EQ(root.className, "Main");
  EXPECT_EQ(root.name, "main");
  // Whole-line and trailing comments are skipped, so only the ten property lines count.
  ASSERT_EQ(root.properties.size(), 10u);
  const auto& p = root.properties;
  EXPECT_EQ(p[0].name, "Count");
  EXPECT_EQ(p[0].value, PropertyValue(std::int64_t{12}));
  EXPECT_EQ(p[0].line, 3);
  EXPECT_EQ(p[1].value, PropertyValue(std::int64_t{-7}));
  EXPECT_EQ(p[2].value, PropertyValue(std::string("a \"quoted\" \\ line\nnext\t村名")));
  EXPECT_EQ(p[3].value, PropertyValue(true));
  EXPECT_EQ(p[4].value, PropertyValue(false));
  EXPECT_EQ(p[5].value, PropertyValue(Identifier{"alClient"}));
  EXPECT_EQ(p[6].value, PropertyValue(IdentifierSet{"fsBold", "fsItalic"}));
  EXPECT_EQ(p[7].value, PropertyValue(IdentifierSet{}));
  EXPECT_EQ(p[8].name, "Font.Height");
  // A dotted name stays one property with a plain integer value; only an '@' value fills
  // reference, as Target shows.
  EXPECT_FALSE(p[8].reference.has_value());
  EXPECT_EQ(p[9].name, "Target");
  ASSERT_TRUE(p[9].reference.has_value());
  EXPECT_EQ(*p[9].reference, "other");
  EXPECT_TRUE(root.children.empty());
}

TEST(FormDescriptionTest, NestsEntriesInTextOrder) {
  // A owns X and the entries b and e; b owns c and d; d's first property is Y with the value 2.
  const FormEntry root =
      ParseFormDescription("A a { X: 1 B b { C c { } D d { Y: 2 } } E e { } }", "t.form");
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].name, "b");
  EXPECT_EQ(root.children[1].className, "E");
  ASSERT_EQ(root.children[0].children.size(), 2u);
  EXPECT_EQ(root.children[0].children[0].name, "c");
  EXPECT_EQ(root.children[0].children[1].properties.at(0).value, PropertyValue(std::int64_t{2}));
}

struct BadText {
  const char* text;
  const char* error;  // the start of the ReadError's message after "t.form, "
};

// Each BadText case runs NamesTheLineOfTheFault once.
class FormDescriptionErrorTest : public ::testing::TestWithParam<BadText> {};

TEST_P(FormDescriptionErrorTest, NamesTheLineOfTheFault) {
  try {
    ParseFormDescription(GetParam().text, "t.form");
    // This is reached only when the parser returns instead of throwing.
    FAIL() << "no error for: " << GetParam().text;
  } catch (const ReadError& error) {
    EXPECT_EQ(error.Message(), std::string("t.form, ") + GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormDescriptionErrorTest,
    ::testing::Values(BadText{"", "line 1: expected a class name"},
                      BadText{"A a {\n  X: 1\n", "line 3: missing '}' of a"},
                      BadText{"A a {\n X 1\n}", "line 2: expected a component name"},
                      BadText{"A a {\n X:\n}", "line 3: expected a value for X"},
                      BadText{"A a { X: \"open\n\" }", "line 1: unterminated string"},
                      BadText{"A a { X: \"\\q\" }", "line 1: unknown escape \\q"},
                      BadText{"A a { X: 99999999999999999999 }",
                              "line 1: integer out of range: 99999999999999999999"},
                      BadText{"A a { X: [a b] }", "line 1: expected ','"},
                      BadText{"A a { X: @ }", "line 1: expected a component name after '@'"},
                      BadText{"A a { B b { }\n X: 1 }",
                              "line 2: property X of a follows a nested entry"},
                      BadText{"A a { } B b { }", "line 1: text after the end of the description"},
                      BadText{"A a { X: 1 ; }", "line 1: unexpected character ';'"},
                      BadText{"A a { X: \"\xC3\" }", "line 1: a string that is not UTF-8"}));

// Nested entries are read up to a fixed depth; deeper text is refused with a
// reading error instead of exhausting the stack.
TEST(FormDescriptionTest, NestingIsLimited) {
  const auto nested = [](int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "A a" + std::to_string(i) + " {\n";
    for (int i = 0; i < levels; ++i) text += "}\n";
    return text;
  };
  FormEntry root = ParseFormDescription(nested(100), "t.form");
  int depth = 1;
  // The walk follows first children from the root, which counts as depth 1, down to the innermost
  // entry.
  for (const FormEntry* entry = &root; !entry->children.empty(); entry = &entry->children[0]) {
    ++depth;
  }
  EXPECT_EQ(depth, 100);
  for (const int levels : {101, 30000}) {
    try {
      ParseFormDescription(nested(levels), "t.form");
      FAIL() << levels << " levels were read";
    } catch (const ReadError& error) {
      EXPECT_EQ(error.Message(), "t.form, line 101: entries nested deeper than 100 levels");
    }
  }
}

TEST(FormDescriptionTest, TheMainWindowsDescriptionIsCompiledIn) {
  // The compiled-in text passes through the same parser as a file, so it must be valid description
  // text.
  const FormEntry root = ParseFormDescription(FormDescriptionText("Form2"), "Form2.form");
  EXPECT_EQ(root.className, "Form2");
  EXPECT_EQ(root.name, "form2");
  std::vector<std::string> names;
  for (const FormProperty& property : root.properties) names.push_back(property.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"Left", "Top", "Caption", "ClientHeight", "ClientWidth",
                                      "Color", "Font.Charset", "Font.Color", "Font.Height",
                                      "Font.Name", "Font.Style", "PixelsPerInch", "TextHeight"}));
  ASSERT_EQ(root.children.size(), 4u);
  EXPECT_EQ(root.children[0].name, "grid1");
  EXPECT_EQ(root.children[1].name, "ds1");
  EXPECT_EQ(root.children[2].name, "con1");
  EXPECT_EQ(root.children[3].name, "tbl1");
  // The first child of grid1 is the GridTableView checked below.
  const FormEntry& view = root.children[0].children.at(0);
  EXPECT_EQ(view.className, "GridTableView");
  ASSERT_EQ(view.children.size(), 4u);
  // Non-ASCII text in a compiled-in description reads back as the same UTF-8 bytes.
  EXPECT_EQ(view.children[1].properties.at(0).value, PropertyValue(std::string("村名")));
  EXPECT_EQ(root.children[2].properties.at(1).value,
            PropertyValue(
                std::string("Provider=SQLite;Data Source=db1.sqlite;Persist Security Info=False")));
}

// The message gives the requested name, Form9.
TEST(FormDescriptionTest, AMissingDescriptionIsResourceNotFound) {
  try {
    FormDescriptionText("Form9");
    FAIL() << "no error";
  } catch (const ResourceNotFound& error) {
    EXPECT_EQ(error.Message(), "Resource Form9 not found");
  }
}

}  // namespace
}  // namespace rowdesk
