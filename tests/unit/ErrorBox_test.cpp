#include "ui/ErrorBox.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "platform/Errors.h"
#include "platform/Threads.h"

namespace pelmora {
namespace {

TEST(ErrorBoxText, AddsAStopOnlyAfterCharactersAboveTheStop) {
  struct Case {
    const char* message;
    const char* shown;
  } cases[] = {
      {"", ""},
      {"abc", "abc."},
      {"done.", "done."},
      {"a-", "a-"},         // '-' comes before '.'
      {"path/", "path/."},  // '/' comes after '.'
      {"指定されたパスが見つかりません", "指定されたパスが見つかりません."},
      {"データフォルダが見つかりません。", "データフォルダが見つかりません。."},
      {"C:\\Tools\\Pelmora.ini に書き込めません", "C:\\Tools\\Pelmora.ini に書き込めません."},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

// Out of memory reads as the system says it (on Linux "Cannot allocate memory"), not as the
// library's type name; every other exception says its own text.
TEST(ExceptionText, IsTheSystemsTextWhenMemoryRanOut) {
  EXPECT_EQ(ExceptionText(std::bad_alloc()), threads::OutOfMemoryText());
  EXPECT_NE(ExceptionText(std::bad_alloc()), std::bad_alloc().what());
  EXPECT_EQ(ExceptionText(Error("指定されたパスが見つかりません")),
            "指定されたパスが見つかりません");
  EXPECT_EQ(ExceptionText(std::runtime_error("x")), "x");
}

}  // namespace
}  // namespace pelmora
