// One table of INI cases, run against the profile layer of whichever platform the tests are built
// for: our own layer on Linux, the Windows profile functions on Windows (under Wine here).
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/TempDir.h"
#include "platform/Text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "fixtures/TestPrefix.h"
#endif

namespace pelmora {
namespace {

using namespace std::string_literals;
using test::TempDir;

#ifdef _WIN32
// The Windows profile functions rewrite a whole file in their own layout; there, rows marked
// layout-only compare what reads back instead of bytes.
constexpr bool kByteExact = false;
#else
// Here a write row is compared byte for byte whether or not it is marked layoutOnly, so its
// expected text must have the exact line ends, blanks and order.
constexpr bool kByteExact = true;
#endif

// Builds the bytes of a UTF-16 file, mark first, then two bytes for each code unit. "表" (U+8868)
// becomes 68 88 in little-endian order and 88 68 in big-endian order; a surrogate pair is simply
// two units, each ordered by itself.
std::string Utf16(std::u16string_view text, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t u : text) {
    const char lo = static_cast<char>(u & 0xFF);
    const char hi = static_cast<char>(u >> 8);
    // Added one char at a time, so the zero high byte of an ASCII letter stays in the string: "["
    // becomes 5B 00 in little-endian order.
    out += little ? lo : hi;
    out += little ? hi : lo;
  }
  return out;
}
std::string Le(std::u16string_view text) {
  return Utf16(text, true);
}
std::string Be(std::u16string_view text) {
  return Utf16(text, false);
}
// A std::string, so that a row can join it to a literal with +. It must stay above kCases, whose
// initialisation reads it: objects in one source file are initialised from top to bottom.
const std::string kBom = "\xEF\xBB\xBF";

// Picks the branch taken in Check and, with it, the meaning of a row's text and expected fields.
enum class Call { kRead, kWrite };

// The rows fill these fields by position, so a new field belongs at the end with a default value,
// or each row has to change.
struct Case {
  const char* what;
  // An empty string is not the same as nullopt: Check tests only whether a value is present, so ""
  // makes a file of zero bytes, as the "empty file" row needs.
  std::optional<std::string> file;  // the bytes before the call; nullopt: no file
  Call call;
  const char* section;
  const char* key;
  std::string text;      // read: the default; write: the value
  std::string expected;  // read: the result; write: the file's bytes afterwards
  // Looked at only after a write, and only where kByteExact is false. The row then passes when
  // each entry of the expected text reads back the same from both files, even if blanks or line
  // ends differ.
  bool layoutOnly = false;
};

// A row whose text holds a NUL needs the s suffix: a plain literal converts only up to the first
// NUL, so "k=ab\0cd" would make a file that ends in "ab" and the case would prove nothing. A
// literal is split in two where a "b" follows an escape such as \x1A, because the "b" would
// otherwise count as one more hex digit.
const Case kCases[] = {
    // Reading.
    {"missing file", std::nullopt, Call::kRead, "S", "k", "dflt", "dflt"},
    {"missing section", "[Other]\r\nk=v\r\n", Call::kRead, "S", "k", "dflt", "dflt"},
    {"missing key", "[S]\r\nother=v\r\n", Call::kRead, "S", "k", "dflt", "dflt"},
    {"plain entry", "[S]\r\nk=v\r\n", Call::kRead, "S", "k", "dflt", "v"},
    {"empty value is a value", "[S]\r\nk=\r\n", Call::kRead, "S", "k", "dflt", ""},
    {"names ignore ASCII case", "[sEcTiOn]\r\nKeY=v\r\n", Call::kRead, "SECTION", "key", "", "v"},
    {"blanks around names and values", "  [S]  \r\n \t k \t=  v  w \t\r\n", Call::kRead, "S", "k",
     "", "v  w"},
    {"blanks inside the brackets", "[ S ]\r\nk=v\r\n", Call::kRead, "S", "k", "d", "v"},
    {"text after the brackets", "[S] ; note\r\nk=v\r\n", Call::kRead, "S", "k", "d", "v"},
    {"first key wins", "[S]\r\nk=1\r\nk=2\r\n", Call::kRead, "S", "k", "", "1"},
    {"first section wins", "[S]\r\nk=1\r\n[T]\r\nk=3\r\n[S]\r\nk=2\r\n", Call::kRead, "S", "k", "",
     "1"},
    {"a key of another section is not seen", "[S]\r\n[T]\r\nk=1\r\n", Call::kRead, "S", "k", "d",
     "d"},
    {"LF line ends", "[A]\nx=1\n[S]\nk=v\n", Call::kRead, "S", "k", "", "v"},
    {"CR line ends", "[A]\rx=1\r[S]\rk=v\r", Call::kRead, "S", "k", "", "v"},
    {"mixed line ends", "[A]\r\nx=1\r[S]\nk=v\r\n", Call::kRead, "S", "k", "", "v"},
    {"no final line break", "[S]\r\nk=v", Call::kRead, "S", "k", "", "v"},
    {"double quotes removed", "[S]\r\nk=\"v w\"\r\n", Call::kRead, "S", "k", "", "v w"},
    {"single quotes removed", "[S]\r\nk='v'\r\n", Call::kRead, "S", "k", "", "v"},
    {"quotes after blanks removed", "[S]\r\nk=  \"v\"  \r\n", Call::kRead, "S", "k", "", "v"},
    {"one pair of quotes only", "[S]\r\nk=\"\"v\"\"\r\n", Call::kRead, "S", "k", "", "\"v\""},
    {"unmatched quotes stay", "[S]\r\nk=\"v'\r\n", Call::kRead, "S", "k", "", "\"v'"},
    {"a lone quote stays", "[S]\r\nk=\"\r\n", Call::kRead, "S", "k", "", "\""},
    {"empty quotes", "[S]\r\nk=\"\"\r\n", Call::kRead, "S", "k", "d", ""},
    {"equals sign inside the value", "[S]\r\nk=a=b\r\n", Call::kRead, "S", "k", "", "a=b"},
    {"a line without equals sign has no value", "[S]\r\nk\r\n", Call::kRead, "S", "k", "d", "d"},
    {"the first key wins even without a value", "[S]\r\nk\r\nk=After\r\n", Call::kRead, "S", "k",
     "d", "d"},
    {"a NUL ends a value", "[S]\r\nk=ab\0cd\r\n"s, Call::kRead, "S", "k", "", "ab"},
    {"a NUL ends a quoted value before its quote", "[S]\r\nk=\"ab\0cd\"\r\n"s, Call::kRead, "S",
     "k", "", "\"ab"},
    {"a NUL ends a name", "[S\0x]\r\nk\0y=v\r\n"s, Call::kRead, "S", "k", "", "v"},
    {"a ^Z at the end of the file", "[Account]\r\nName=Ctrl Z\x1A", Call::kRead, "Account", "Name",
     "", "Ctrl Z"},
    {"a ^Z at the end of a line", "[S]\r\nk=v\x1A\x1A\r\nz=1\r\n", Call::kRead, "S", "k", "", "v"},
    {"a ^Z before a value", "[S]\r\nk=\x1Av\r\n", Call::kRead, "S", "k", "", "v"},
    {"a ^Z inside a value stays",
     "[S]\r\nk=a\x1A"
     "b\r\n",
     Call::kRead, "S", "k", "",
     "a\x1A"
     "b"},
    {"a comment is no entry", "[S]\r\n;k=v\r\n", Call::kRead, "S", "k", "d", "d"},
    {"value cut to 2047 characters", "[S]\r\nk=" + std::string(3000, 'x') + "\r\n", Call::kRead,
     "S", "k", "", std::string(2047, 'x')},
    {"value of 2047 characters whole", "[S]\r\nk=" + std::string(2047, 'y'), Call::kRead, "S", "k",
     "", std::string(2047, 'y')},
    {"UTF-8 mark", kBom + "[Account]\r\nName=山田 太郎\r\n", Call::kRead, "Account", "Name", "",
     "山田 太郎"},
    {"UTF-8 mark, cut by characters",
     kBom + "[S]\r\nk=" +
         [] {
           // 2100 characters are 53 more than a read returns. Each takes three bytes in UTF-8, so
           // a limit counted in bytes would stop after 682 whole characters, with one byte of the
           // next.
           std::string s;
           for (int i = 0; i < 2100; ++i) s += "表";
           return s;
         }(),
     Call::kRead, "S", "k", "",
     [] {
       // The expected value is 2047 characters, which is 6141 bytes.
       std::string s;
       for (int i = 0; i < 2047; ++i) s += "表";
       return s;
     }()},
    {"UTF-8 names", kBom + "[設定]\r\n名前=値\r\n", Call::kRead, "設定", "名前", "", "値"},
    // After a UTF-8 mark, ill-formed pieces are cut as code page 65001 cuts them.
    {"UTF-8 mark, an encoded surrogate",
     kBom + "[Account]\r\nName=a\xED\xB0\x80"
            "b\r\n",
     Call::kRead, "Account", "Name", "",
     "a\uFFFD\uFFFD"
     "b"},
    {"UTF-8 mark, beyond U+10FFFF",
     kBom + "[Account]\r\nName=a\xF4\x90\x80\x80"
            "b\r\n",
     Call::kRead, "Account", "Name", "",
     "a\uFFFD\uFFFD\uFFFD"
     "b"},
    {"UTF-8 mark, an overlong form",
     kBom + "[Account]\r\nName=a\xE0\x80\xAF"
            "b\r\n",
     Call::kRead, "Account", "Name", "",
     "a\uFFFD\uFFFD"
     "b"},
    {"UTF-16LE mark", Le(u"[Account]\r\nName=ソフト表\r\n"), Call::kRead, "account", "NAME", "",
     "ソフト表"},
    {"UTF-16BE mark", Be(u"[Account]\nName=\"ソフト\"\n"), Call::kRead, "Account", "Name", "",
     "ソフト"},

    // Writing.
    {"new file", std::nullopt, Call::kWrite, "S", "k", "v", "[S]\r\nk=v\r\n"},
    {"new file with an empty value", std::nullopt, Call::kWrite, "App", "key", "",
     "[App]\r\nkey=\r\n"},
    // What Windows writes; Wine drops the text from the first NUL on, so under Wine only what
    // reads back is compared.
    {"NUL bytes before the first section stay", "Data \0 before \0 first \0 section"s, Call::kWrite,
     "section1", "key1", "string1",
     "Data \0 before \0 first \0 section\r\n[section1]\r\nkey1=string1\r\n"s, true},
    {"add a key after a NUL that follows the section's last line",
     "[section1]\r\nkey1=string1\r\n\0"s, Call::kWrite, "section1", "key2", "string2",
     "[section1]\r\nkey1=string1\r\n\0\r\nkey2=string2\r\n"s, true},
    {"empty file", "", Call::kWrite, "S", "k", "v", "[S]\r\nk=v\r\n"},
    {"replace in place", "[S]\r\nk=old\r\nz=1\r\n", Call::kWrite, "S", "k", "new",
     "[S]\r\nk=new\r\nz=1\r\n"},
    {"replace keeps the file's names and other sections",
     "; note\r\n[window]\r\nTOP=1\r\n\r\n[Debug]\r\nFDataDir=1\r\n", Call::kWrite, "Window", "Top",
     "-1280", "; note\r\n[window]\r\nTOP=-1280\r\n\r\n[Debug]\r\nFDataDir=1\r\n", true},
    {"replace keeps blanks around the value", "[S]\r\n  k  =  old  \r\n", Call::kWrite, "S", "k",
     "new", "[S]\r\n  k  =  new  \r\n", true},
    {"replace a quoted value", "[S]\r\nk=\"old\"\r\n", Call::kWrite, "S", "k", "new",
     "[S]\r\nk=new\r\n"},
    {"replace an empty value", "[S]\r\nk=\r\n", Call::kWrite, "S", "k", "1", "[S]\r\nk=1\r\n"},
    {"replace the first of two keys", "[S]\r\nk=1\r\nk=2\r\n", Call::kWrite, "S", "k", "3",
     "[S]\r\nk=3\r\nk=2\r\n"},
    {"a first key without a value takes the value", "[S]\r\nk\r\nk=After\r\n", Call::kWrite, "S",
     "k", "v", "[S]\r\nk=v\r\nk=After\r\n"},
    {"replace in the first of two sections", "[S]\r\nk=1\r\n[S]\r\nk=2\r\n", Call::kWrite, "S", "k",
     "3", "[S]\r\nk=3\r\n[S]\r\nk=2\r\n"},
    {"add a key after the section's last entry", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", Call::kWrite,
     "A", "z", "3", "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n", true},
    {"add a key to an empty section", "[A]\r\n[B]\r\ny=2\r\n", Call::kWrite, "A", "z", "3",
     "[A]\r\nz=3\r\n[B]\r\ny=2\r\n"},
    {"add a key to a last line without break", "[A]\r\nx=1", Call::kWrite, "A", "z", "3",
     "[A]\r\nx=1\r\nz=3\r\n"},
    {"add a section", "[A]\r\nx=1\r\n", Call::kWrite, "B", "y", "2",
     "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
    {"add a section after a last line without break", "[A]\r\nx=1", Call::kWrite, "B", "y", "2",
     "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
    {"LF file keeps its line ends", "[A]\nx=1\n", Call::kWrite, "A", "y", "2", "[A]\nx=1\ny=2\n",
     true},
    {"a column key beyond five stays", "[ListView1]\r\nColumnWidth5=77\r\nColumnWidth0=1\r\n",
     Call::kWrite, "ListView1", "ColumnWidth0", "200",
     "[ListView1]\r\nColumnWidth5=77\r\nColumnWidth0=200\r\n"},
    {"ANSI bytes elsewhere stay", "[A]\r\nName=\x95\x5C\x83\x5C\r\n", Call::kWrite, "A", "x", "1",
     "[A]\r\nName=\x95\x5C\x83\x5C\r\nx=1\r\n"},
    {"UTF-8 file keeps its mark", kBom + "[Account]\r\nName=山田\r\n", Call::kWrite, "Window",
     "Top", "5", kBom + "[Account]\r\nName=山田\r\n[Window]\r\nTop=5\r\n"},
    {"UTF-16LE file stays UTF-16LE", Le(u"[S]\r\nk=1\r\nName=表\r\n"), Call::kWrite, "S", "k", "22",
     Le(u"[S]\r\nk=22\r\nName=表\r\n")},
    {"UTF-16BE file stays UTF-16BE", Be(u"[S]\r\nName=表\r\n"), Call::kWrite, "S", "k", "-1",
     Be(u"[S]\r\nName=表\r\nk=-1\r\n")},
};

// Code page 932, where a lead byte takes the byte after it whatever it is: the text is decoded
// before a line break, "]", "=" or quote is looked for.
const Case kCp932Cases[] = {
    {"a lead byte before LF", "[Account]\r\nName=a\x81\nb\r\n", Call::kRead, "Account", "Name", "",
     "a・b"},
    {"a lead byte before CR", "[Account]\r\nName=a\x81\rb\r\n", Call::kRead, "Account", "Name", "",
     "a・b"},
    {"a comment line ending in a lead byte", "[Account]\r\n;c\x81\nName=v\r\n", Call::kRead,
     "Account", "Name", "", ""},
    {"a lead byte before ']'", "[Account]\x81]\r\nName=v\r\n", Call::kRead, "Account", "Name", "",
     "v"},
    {"a lead byte before a quote", "[Account]\r\nName=\"v\x81\"\r\n", Call::kRead, "Account",
     "Name", "", "\"v・"},
    {"replace a value holding a lead byte before LF", "[Account]\r\nName=a\x81\nb\r\nz=1\r\n",
     Call::kWrite, "Account", "Name", "x", "[Account]\r\nName=x\r\nz=1\r\n"},
    {"add after a line ending in a lead byte", "[Account]\r\n;c\x81\nName=v\r\n", Call::kWrite,
     "Account", "Name", "x", "[Account]\r\n;c\x81\nName=v\r\nName=x\r\n", true},
};

// Every (section, key) of an INI text, for comparing two files by what reads back.
std::vector<std::pair<std::string, std::string>> EntriesOf(const std::string& bytes) {
  // Decoded first, so that the search for breaks, brackets and equals signs below works on text
  // and not on the bytes of the file's encoding.
  const std::string text = text::Decode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  std::vector<std::pair<std::string, std::string>> entries;
  std::string section;
  size_t pos = 0;
  // The test is <= so that an empty text or a text ending in a break still ends cleanly: the last
  // turn sees an empty line and sets pos past the size. For "[S]\r\nk=v" the lines start at 0, 4
  // and 5; the one at 4 is the empty piece between CR and LF, and pos ends at 9, beyond the size
  // of 8.
  while (pos <= text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // On a line of blanks alone the search gives npos, and erasing npos characters empties the
    // line, so it is skipped below like the gap inside a CRLF.
    line.erase(0, line.find_first_not_of(" \t"));
    if (line.empty()) continue;
    if (line[0] == '[') {
      // The name runs to the last "]": in "[S] ; note" that is at index 2, so one character is
      // taken. Without a "]" the count becomes huge and substr takes the rest of the line.
      section = line.substr(1, line.rfind(']') - 1);
    } else if (const size_t eq = line.find('='); eq != std::string::npos) {
      std::string key = line.substr(0, eq);
      // Blanks before "=" are cut here and those at the start of the line were cut above, so "  k
      // =  old" is listed as "k". If nothing but blanks is left, npos + 1 is 0 and the key becomes
      // empty.
      key.erase(key.find_last_not_of(" \t") + 1);
      entries.emplace_back(section, key);
    }
  }
  return entries;
}

// Runs one case in a new folder.
void Check(const Case& c) {
  // A fresh folder for each row: a file written by one case cannot be found by the next, so the
  // rows may stand in any order.
  TempDir dir;
  const std::string path = dir / "settings.ini";
  if (c.file) test::WriteBytes(dir.Path() / "settings.ini", *c.file);
  if (c.call == Call::kRead) {
    EXPECT_EQ(profile::ReadString(path, c.section, c.key, c.text), c.expected);
    // Compared as an optional, so a row without a file also checks that reading did not create
    // one.
    EXPECT_EQ(test::ReadBytes(dir.Path() / "settings.ini"), c.file) << "a read changed the file";
    return;
  }
  // A fatal failure leaves only this function, so the loops that call Check go on with the next
  // row.
  ASSERT_TRUE(profile::WriteString(path, c.section, c.key, c.text));
  // The bytes are read straight from the disk below, not through the profile layer, so a write it
  // may still hold has to reach the file first.
  profile::Flush(path);
  // The default differs from the values the rows write, so a key that was not written cannot pass
  // for an empty value. The value of a write row must also read back unchanged: outer quotes or
  // blanks would be stripped by the read and fail here.
  EXPECT_EQ(profile::ReadString(path, c.section, c.key, "(missing)"), c.text);
  const std::optional<std::string> after = test::ReadBytes(dir.Path() / "settings.ini");
  ASSERT_TRUE(after);
  if (kByteExact || !c.layoutOnly) {
    EXPECT_EQ(*after, c.expected);
    return;
  }
  // The expected bytes go into a second file and both are read through the same profile functions,
  // so the platform's own rules for blanks, quotes and repeated keys apply equally to both sides.
  const std::string expectedPath = dir / "expected.ini";
  test::WriteBytes(dir.Path() / "expected.ini", c.expected);
  for (const auto& [section, key] : EntriesOf(c.expected)) {
    EXPECT_EQ(profile::ReadString(path, section, key, "(missing)"),
              profile::ReadString(expectedPath, section, key, "(missing)"))
        << section << "/" << key;
  }
}

TEST(Profile, TableOfCases) {
  for (const Case& c : kCases) {
    // All rows fail at the same lines in Check; the trace tells which row it was.
    SCOPED_TRACE(c.what);
    Check(c);
  }
}

TEST(Profile, CodePage932IsDecodedBeforeItIsParsed) {
#ifdef _WIN32
  // The process's code page is the prefix's; the census comparison runs these in 932.
  if (GetACP() != 932) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 932";
#else
  test::TestPrefix prefix;
  // Set before the loop, since the rows are decoded in the code page in force when Check runs.
  prefix.SetCodePage("932");
#endif
  // In the comment row, 0x81 takes the LF after it, so ";c", the joined character and "Name=v" are
  // one comment line; Name is not found and the empty default comes back. A search for LF in the
  // raw bytes would find "v" instead.
  for (const Case& c : kCp932Cases) {
    SCOPED_TRACE(c.what);
    Check(c);
  }
}

// Several writes in a row, from no file, as Windows lays them out.
TEST(Profile, WritesInARow) {
  const struct {
    const char* what;
    // Applied in order to the same file, with no flush between them, so each write must build on
    // the one before.
    std::vector<std::array<const char*, 3>> writes;  // section, key, value
    std::string expected;
  } cases[] = {
      {"three sections",
       {{"section1", "key1", "string1"},
        {"section2", "key2", "string2"},
        {"section3", "key3", "string3"}},
       "[section1]\r\nkey1=string1\r\n[section2]\r\nkey2=string2\r\n[section3]\r\nkey3="
       "string3\r\n"},
      {"one key again and again",
       {{"App", "key", "1"}, {"App", "key", "22"}, {"App", "key", "333"}, {"App", "key", "4"}},
       "[App]\r\nkey=4\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir / "settings.ini";
    for (const auto& [section, key, value] : c.writes) {
      // Fatal, because the expected text holds only if each write of the row was made.
      ASSERT_TRUE(profile::WriteString(path, section, key, value));
    }
    profile::Flush(path);
    // In the second case the file shrinks from 16 bytes with "333" to 14 with "4", so the exact
    // comparison also shows that no tail of the longer text is left.
    EXPECT_EQ(test::ReadBytes(dir.Path() / "settings.ini"), c.expected);
  }
}

// A new file is written in the ANSI code page, as the Windows profile functions make it, and
// read back in it: "±×°" exist in the code pages 1252 and 932 alike.
TEST(Profile, ANewFileReadsBackANonAsciiValue) {
  TempDir dir;
  const std::string path = dir / "new.ini";
  ASSERT_TRUE(profile::WriteString(path, "S", "k", "±×°"));
  EXPECT_EQ(profile::ReadString(path, "S", "k", ""), "±×°");
  // This write meets an existing file without a mark. If it took the bytes for another encoding,
  // the first value could come back changed, which the read after it checks.
  ASSERT_TRUE(profile::WriteString(path, "S", "k2", "×"));
  EXPECT_EQ(profile::ReadString(path, "S", "k", ""), "±×°");
}

TEST(Profile, AReadOnlyFileIsNotWritten) {
  TempDir dir;
  const std::string before = "[Window]\r\nTop=1\r\n";
  test::WriteBytes(dir.Path() / "ro.ini", before);
  // The result is used only by the Windows branch, which skips the test when the attribute has no
  // effect. Elsewhere the write must be refused whatever the result, so the variable is unused
  // there.
  [[maybe_unused]] const bool enforced = test::MakeReadOnly(dir.Path() / "ro.ini");
#ifdef _WIN32
  if (!enforced) GTEST_SKIP() << "this system writes read-only files (Wine run as root)";
#endif
  EXPECT_FALSE(profile::WriteString(dir / "ro.ini", "Window", "Top", "2"));
  // The write above would replace a value, this one would add a key; both have to be refused.
  EXPECT_FALSE(profile::WriteString(dir / "ro.ini", "Window", "Left", "2"));
  // Flushed before the bytes are compared, so that a refused write still held by the layer would
  // show in the file.
  profile::Flush(dir / "ro.ini");
  EXPECT_EQ(test::ReadBytes(dir.Path() / "ro.ini"), before);
  EXPECT_EQ(profile::ReadString(dir / "ro.ini", "Window", "Top", ""), "1");
}

// A path too long for the profile functions is no file: not one read just before, nor written.
TEST(Profile, APathTooLongToOpenIsNoFile) {
  TempDir dir;
  test::WriteBytes(dir.Path() / "MailBox.ini", "[Account]\r\nName=Bee\r\n");
  // Read first so that the layer has just dealt with a file of the same name; the read of the long
  // path must then give its own default "d" and not "Bee". Fatal, since the rest proves nothing if
  // this file cannot be read.
  ASSERT_EQ(profile::ReadString(dir / "MailBox.ini", "Account", "Name", ""), "Bee");
  // The folder name and "/MailBox.ini" make 250 + 12 = 262 characters even before the temporary
  // folder's own path, which is more than the 260 of MAX_PATH on Windows.
  const std::string deep = dir / (std::string(250, 'x') + "/MailBox.ini");
  EXPECT_EQ(profile::ReadString(deep, "Account", "Name", "d"), "d");
  EXPECT_FALSE(profile::WriteString(dir / (std::string(250, 'y') + "/Pelmora.ini"), "W", "k", "v"));
  EXPECT_EQ(profile::ReadString(dir / "MailBox.ini", "Account", "Name", ""), "Bee");
}

TEST(Profile, AFileInAMissingFolderIsNotWritten) {
  TempDir dir;
  const std::string path = dir / "missing/settings.ini";
  EXPECT_FALSE(profile::WriteString(path, "S", "k", "v"));
  // A write may create the file but not the folder it belongs in.
  EXPECT_FALSE(test::fs::exists(dir.Path() / "missing"));
  // The refused value must not be remembered either: a read of the same path still gives the
  // default.
  EXPECT_EQ(profile::ReadString(path, "S", "k", "d"), "d");
}

}  // namespace
}  // namespace pelmora
