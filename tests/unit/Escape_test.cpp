// What the census writes of a name from a file: never a byte a terminal acts on, and a TSV field
// that reads back as written.
#include "cli/Escape.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmora::census {
namespace {

TEST(Escape, FieldsAndPrintableTextCarryNoControlCharacter) {
  const struct {
    std::string raw, field, printable;
  } cases[] = {
      {"仕事\\受信箱", "仕事\\受信箱", "仕事\\受信箱"},  // a lone backslash stays as written
      {"a\\tb", "a\\\\tb", "a\\tb"},                     // one a reader would take for an escape
      {"Mail\\xmas", "Mail\\\\xmas", "Mail\\xmas"},
      {"a\\nb", "a\\\\nb", "a\\nb"},
      {"a\\rb", "a\\\\rb", "a\\rb"},
      {"a\\\\b", "a\\\\\\\\b", "a\\\\b"},
      {"a\\qb\\", "a\\qb\\", "a\\qb\\"},  // no escape letter after it: as written
      {"a\tb\nc\rd", "a\\tb\\nc\\rd", "a\\x09b\\x0ac\\x0dd"},
      {"\x1b]0;x\x07", "\\x1b]0;x\\x07", "\\x1b]0;x\\x07"},
      {"a\x7f", "a\\x7f", "a\\x7f"},
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m", "\\xc2\\x9b31m"},    // C1 CSI in its UTF-8 form
      {"\xc2\xa0", "\xc2\xa0", "\xc2\xa0"},  // no-break space: not a control
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(Field(c.raw), c.field);
    EXPECT_EQ(Printable(c.raw), c.printable);
  }
}

}  // namespace
}  // namespace pelmora::census
