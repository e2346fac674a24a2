// What is meant for a terminal: control and bidirectional characters escaped, and lines cut to
// its width by the columns their characters take.
#include "cli/Terminal.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/Escape.h"
#include "cmdline/ForTerminal.h"

namespace pelmora {
namespace {

TEST(ForTerminal, ControlAndBidirectionalCharactersAreEscapedByteForByte) {
  struct Case {
    std::string raw, shown;
  } cases[] = {
      {"plain 山田", "plain 山田"},
      {"\x1b]0;T\x07", "\\x1b]0;T\\x07"},
      {"a\xc2\x9b"
       "b",
       "a\\xc2\\x9bb"},                                                          // C1 CSI
      {"user\u202egnp.exe\u202c", "user\\xe2\\x80\\xaegnp.exe\\xe2\\x80\\xac"},  // RLO, PDF
      {"\u2066x\u2069", "\\xe2\\x81\\xa6x\\xe2\\x81\\xa9"},                      // LRI, PDI
      {"\u200e\u200f\u061c", "\\xe2\\x80\\x8e\\xe2\\x80\\x8f\\xd8\\x9c"},        // LRM, RLM, ALM
      {"\u2010\u2028", "\u2010\u2028"},  // a hyphen and a line separator are no bidi controls
      {"bad\xff", "bad\xef\xbf\xbd"},    // not UTF-8: U+FFFD
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cmdline::ForTerminal(c.raw), c.shown) << c.raw;
    EXPECT_EQ(census::Printable(c.raw), c.shown) << c.raw;  // warnings and the progress line
  }
  // A TSV field keeps them: data for a program, not text for a terminal.
  EXPECT_EQ(census::Field("a\u202eb"), "a\u202eb");
}

TEST(Terminal, LinesAreCutByTheColumnsTheirCharactersTake) {
  EXPECT_EQ(census::ColumnsOf("abc"), 3u);
  EXPECT_EQ(census::ColumnsOf("山田 太郎"), 9u);  // wide characters take two columns
  EXPECT_EQ(census::ColumnsOf("e\u0301"), 1u);    // a combining mark none
  EXPECT_EQ(census::CutToColumns("abcdef", 4), "abcd");
  EXPECT_EQ(census::CutToColumns("山田太郎", 5), "山田");  // never half a character
  EXPECT_EQ(census::CutToColumns("ab", 10), "ab");
  EXPECT_EQ(census::CutToColumns("ab", 0), "");
}

}  // namespace
}  // namespace pelmora
