/*
 * These tests check the text the application shows for an error. WithFullStop closes a message,
 * ErrorBoxMessage picks the text for the error box from a chain of nested exceptions, and
 * ExceptionClassName names the exception's type. The last-chance text joins class, module,
 * hexadecimal offset and message into CRLF lines. LocateCode finds the module that holds a code
 * address, and LastChanceText combines both for a captured exception. The helpers Chain and
 * BoxMessageOf build nested exceptions with std::throw_with_nested and rethrow them as
 * std::exception.
 */
#include "app/exception_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "data/exception.h"

namespace rowdesk {
namespace {

struct FullStopCase {
  const char* text;
  const char* shown;
};

class FullStopTest : public ::testing::TestWithParam<FullStopCase> {};

// The last byte is compared with '.' (0x2E). '?' (0x3F), ':' (0x3A), '/' (0x2F), digits, letters
// and bytes above ASCII get a full stop. '!' (0x21), ',' (0x2C), ')' (0x29), '-' (0x2D), a space,
// a newline and '.' itself do not, and an empty text stays empty.
TEST_P(FullStopTest, AddsAFullStopOnlyAfterCharactersAboveTheFullStop) {
  EXPECT_EQ(WithFullStop(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullStopTest,
    ::testing::Values(FullStopCase{"Table not found", "Table not found."},
                      FullStopCase{"Error 42", "Error 42."}, FullStopCase{"Really?", "Really?."},
                      FullStopCase{"Reason:", "Reason:."}, FullStopCase{"a/b/", "a/b/."},
                      FullStopCase{"Done.", "Done."}, FullStopCase{"Stop!", "Stop!"},
                      FullStopCase{"one,", "one,"}, FullStopCase{"(see log)", "(see log)"},
                      FullStopCase{"dash-", "dash-"}, FullStopCase{"blank ", "blank "},
                      FullStopCase{"line\n", "line\n"}, FullStopCase{"", ""},
                      // A last character beyond ASCII lies above ".", too.
                      FullStopCase{"期末", "期末."}));

// An exception that carries another one, as std::throw_with_nested builds it.
template <class Outer, class Inner>
std::exception_ptr Chain(const char* outer, const char* inner) {
  // Catching the Inner lets std::throw_with_nested throw an object derived from both Outer and
  // std::nested_exception that holds the Inner. The outer catch captures that object.
  try {
    try {
      throw Inner(inner);
    } catch (...) {
      std::throw_with_nested(Outer(outer));
    }
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// The pointer must hold something derived from std::exception; any other object would escape the
// catch.
std::string BoxMessageOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return ErrorBoxMessage(e);
  }
}

TEST(ErrorBoxMessageTest, IsTheMessageOfAnExceptionWithoutChain) {
  EXPECT_EQ(ErrorBoxMessage(DatabaseError("tbl1: Cannot open")), "tbl1: Cannot open");
  EXPECT_EQ(ErrorBoxMessage(std::runtime_error("plain")), "plain");
}

// The innermost message wins even though the outer one is not empty.
TEST(ErrorBoxMessageTest, IsTheInnermostMessageOfAChain) {
  EXPECT_EQ(BoxMessageOf(Chain<DatabaseError, ProviderError>("outer", "inner")), "inner");
}

TEST(ErrorBoxMessageTest, JoinsTheChainWhenTheInnermostMessageIsEmpty) {
  // When the innermost message is empty, every outer message is joined, each followed by a
  // newline, and the empty one adds nothing.
  EXPECT_EQ(BoxMessageOf(Chain<DatabaseError, ProviderError>("outer", "")), "outer\n");
  // Three deep: the whole chain, outermost first.
  std::exception_ptr three;
  try {
    try {
      try {
        throw ProviderError("");
      } catch (...) {
        std::throw_with_nested(DatabaseError("middle"));
      }
    } catch (...) {
      std::throw_with_nested(DatabaseError("top"));
    }
  } catch (...) {
    three = std::current_exception();
  }
  EXPECT_EQ(BoxMessageOf(three), "top\nmiddle\n");
}

TEST(ExceptionClassNameTest, NamesTheSystemsClassesAndDemanglesOthers) {
  // The application's own classes are named without a namespace, while a standard class keeps its
  // demangled std:: name.
  EXPECT_EQ(ExceptionClassName(ResourceNotFound("x")), "ResourceNotFound");
  EXPECT_EQ(ExceptionClassName(DatabaseError("x")), "DatabaseError");
  EXPECT_EQ(ExceptionClassName(std::out_of_range("x")), "std::out_of_range");
}

TEST(LastChanceTextTest, FollowsTheFormatExactly) {
  // The offset is printed in upper-case hexadecimal padded to eight digits (0x1A2B gives
  // 00001A2B), and each line ends in CRLF.
  EXPECT_EQ(FormatLastChanceText("ResourceNotFound", "rowdesk", 0x1A2B, "Resource Form2 not found"),
            "Exception ResourceNotFound in module rowdesk at 00001A2B.\r\n"
            "Resource Form2 not found.\r\n");
  // A message that ends in "." gets no second one; an empty one gets none.
  EXPECT_EQ(FormatLastChanceText("E", "m", 0, "Done."),
            "Exception E in module m at 00000000.\r\nDone.\r\n");
  EXPECT_EQ(FormatLastChanceText("E", "m", 0, ""), "Exception E in module m at 00000000.\r\n\r\n");
  // "!" is not ".": it gets a full stop here, unlike in the application error box.
  EXPECT_EQ(FormatLastChanceText("E", "m", 0, "Stop!"),
            "Exception E in module m at 00000000.\r\nStop!.\r\n");
  // Wide offsets keep every digit, upper case.
  EXPECT_EQ(FormatLastChanceText("E", "m", 0xABCDEF012ULL, ""),
            "Exception E in module m at ABCDEF012.\r\n\r\n");
}

TEST(LastChanceTextTest, IsCutTo1023CharactersWithoutSplittingOne) {
  // The head "Exception E in module m at 00000000.\r\n" is 38 characters, so the ASCII text keeps
  // 985 x's, and its closing ".\r\n" is cut off.
  const std::string ascii = FormatLastChanceText("E", "m", 0, std::string(2000, 'x'));
  EXPECT_EQ(ascii.size(), 1023u);
  EXPECT_EQ(ascii.substr(0, 40), "Exception E in module m at 00000000.\r\nxx");
  // Three-byte characters: 1023 characters, the last of them whole.
  std::string wide;
  for (int i = 0; i < 1200; ++i) wide += "期";
  const std::string cut = FormatLastChanceText("E", "m", 0, wide);
  const std::string head = "Exception E in module m at 00000000.\r\n";
  ASSERT_GT(cut.size(), head.size());
  // Each 期 is three bytes in UTF-8, so 1023 characters are 38 head bytes plus 985 whole
  // characters, that is 2993 bytes.
  EXPECT_EQ((cut.size() - head.size()) % 3, 0u);
  EXPECT_EQ(head.size() + (cut.size() - head.size()) / 3, 1023u);
}

TEST(LocateCodeTest, NamesTheModuleThatHoldsTheAddress) {
  // Code of this test binary lies in the test binary.
  const CodeLocation here = LocateCode(reinterpret_cast<const void*>(&LocateCode), "fallback");
  EXPECT_EQ(here.module, "rowdesk_app_tests");
  EXPECT_GT(here.offset, 0u);
  // Code of a shared library is named by that library's file.
  const CodeLocation lib = LocateCode(reinterpret_cast<const void*>(&std::terminate), "fallback");
  EXPECT_NE(lib.module, "rowdesk_app_tests");
  EXPECT_NE(lib.module.find(".so"), std::string::npos) << lib.module;
}

TEST(LocateCodeTest, FallsBackToTheExecutableOutsideEveryModule) {
  // The address 0x1010 lies in no loaded module, so the fallback name is used, and the expected
  // offset is 0x10 rather than the full address.
  const CodeLocation none =
      LocateCode(reinterpret_cast<const void*>(std::uintptr_t{0x1010}), "exe");
  EXPECT_EQ(none.module, "exe");
  EXPECT_EQ(none.offset, 0x10u);
  const CodeLocation null = LocateCode(nullptr, "exe");
  EXPECT_EQ(null.module, "exe");
  EXPECT_EQ(null.offset, 0u);
}

TEST(LastChanceTextTest, NamesClassModuleAndMessageOfTheSystemsExceptions) {
  std::exception_ptr error;
  try {
    throw ResourceNotFound("Resource Form9 not found");
  } catch (...) {
    error = std::current_exception();
  }
  // A ResourceNotFound thrown in this binary is located in it, so the fallback name is not used,
  // and its message is closed with a full stop.
  const std::string text = LastChanceText(error, "fallback");
  EXPECT_EQ(text.rfind("Exception ResourceNotFound in module rowdesk_app_tests at ", 0), 0u)
      << text;
  EXPECT_NE(text.find(".\r\nResource Form9 not found.\r\n"), std::string::npos) << text;
}

TEST(LastChanceTextTest, GivesOtherObjectsTheirTypeAndNoMessage) {
  std::exception_ptr error;
  try {
    throw std::logic_error("hidden");
  } catch (...) {
    error = std::current_exception();
  }
  // A standard exception's message ("hidden") is left out. With no location found, the fallback
  // module and offset 00000000 are printed.
  EXPECT_EQ(LastChanceText(error, "rowdesk"),
            "Exception std::logic_error in module rowdesk at 00000000.\r\n\r\n");
  try {
    // A thrown object that is not an exception is named by its type, here int.
    throw 42;
  } catch (...) {
    error = std::current_exception();
  }
  EXPECT_EQ(LastChanceText(error, "rowdesk"),
            "Exception int in module rowdesk at 00000000.\r\n\r\n");
}

}  // namespace
}  // namespace rowdesk
