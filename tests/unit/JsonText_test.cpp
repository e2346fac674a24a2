// The fast JSON text of the history and the page is JsonString's, byte for byte, whatever the
// bytes; in a script element no "<" is left.
#include "cli/JsonText.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/Report.h"

namespace pelmora::census {
namespace {

TEST(JsonText, IsJsonStringForEveryKindOfText) {
  const std::string cases[] = {
      "",
      "plain",
      "仕事\\受信箱",
      "say \"hi\"",
      "tab\there, line\nbreak",
      "\x1b[31mEvil\x07",
      "C1 \xC2\x85 next line, \xC2\xA0 no-break space",
      "bad \xFF byte",
      "cut \xE4\xBB",
      "overlong \xC0\xAF and \xE0\x80\xAF",
      "surrogate \xED\xA0\x80",
      "past the end \xF4\x90\x80\x80",
      "emoji \xF0\x9F\x93\xA7",
      "</script><b>",
      std::string("nul \0 inside", 12),
  };
  for (const std::string& raw : cases) {
    std::string out = "[";
    AppendJsonText(raw, out);
    EXPECT_EQ(out, "[" + JsonString(raw)) << raw;
    std::string script;
    AppendJsonText(raw, script, true);
    std::string want;
    for (const char c : JsonString(raw))
      want += c == '<' ? std::string("\\u003c") : std::string(1, c);
    EXPECT_EQ(script, want) << raw;
    EXPECT_EQ(script.find('<'), std::string::npos) << raw;
  }
}

}  // namespace
}  // namespace pelmora::census
