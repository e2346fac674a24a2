#include "ui/ErrorBox.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pelmora
