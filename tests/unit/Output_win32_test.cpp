// The census's output on Windows through its seam: whole lines in UTF-16 to a console, a buffer
// of UTF-8 bytes to a pipe, the report out before each warning; and the real program on a real
// console, whose code page it leaves alone.
#include "cli/Output_win32.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fixtures/TempDir.h"
#include "platform/win32/Wide_win32.h"

namespace pelmora::census {
namespace {

using test::fs::path;

HANDLE const kConsole = reinterpret_cast<HANDLE>(0x1000);
HANDLE const kPipe = reinterpret_cast<HANDLE>(0x2000);
HANDLE const kErrConsole = reinterpret_cast<HANDLE>(0x3000);

struct Written {
  HANDLE handle;
  std::wstring units;  // a console's
  std::string bytes;   // a pipe's
};
std::vector<Written> g_written;
int g_failAfter = -1;  // writes that succeed before every later one fails; -1: none fails

BOOL WINAPI FakeMode(HANDLE handle, LPDWORD mode) {
  *mode = 0;
  return handle == kConsole || handle == kErrConsole;
}

bool Fails() {
  return g_failAfter >= 0 && static_cast<int>(g_written.size()) >= g_failAfter;
}

BOOL WINAPI FakeConsole(HANDLE handle, const VOID* units, DWORD count, LPDWORD written, LPVOID) {
  EXPECT_TRUE(handle == kConsole || handle == kErrConsole) << "a console write to a pipe";
  if (Fails()) return FALSE;
  g_written.push_back({handle, std::wstring(static_cast<const wchar_t*>(units), count), {}});
  *written = count;
  return TRUE;
}

BOOL WINAPI FakeFile(HANDLE handle, LPCVOID bytes, DWORD count, LPDWORD written, LPOVERLAPPED) {
  EXPECT_EQ(handle, kPipe) << "bytes to a console";
  if (Fails()) return FALSE;
  g_written.push_back({handle, {}, std::string(static_cast<const char*>(bytes), count)});
  *written = count;
  return TRUE;
}

class Output : public testing::Test {
 protected:
  void SetUp() override {
    g_written.clear();
    g_failAfter = -1;
    g_outputCalls = {FakeMode, FakeConsole, FakeFile};
  }
  void TearDown() override { g_outputCalls = {}; }
};

// A report line as the census writes it: several pieces, Japanese in two of them.
void ReportLine(std::ostream& out, int i) {
  out << "山田 太郎（仕事）" << '\t' << "受信箱\\" << i << '\t' << 1 << '\t' << 23 << '\t' << 4567
      << '\n';
}

TEST_F(Output, AConsoleGetsWholeLinesInUtf16AtMostOneWriteALine) {
  std::string expected;
  {
    HandleOutput buffer(kConsole, false);
    ASSERT_TRUE(buffer.ToConsole());
    std::ostream out(&buffer);
    for (int i = 0; i < 3000; ++i) {
      ReportLine(out, i);
      expected += "山田 太郎（仕事）\t受信箱\\" + std::to_string(i) + "\t1\t23\t4567\n";
    }
    out.flush();
    EXPECT_FALSE(g_written.empty());
  }
  std::wstring shown;
  for (const Written& w : g_written) {
    EXPECT_EQ(w.handle, kConsole);
    EXPECT_EQ(w.units.back(), L'\n') << "a write ends with its line";
    EXPECT_LE(w.units.size(), HandleOutput::kConsoleBuffer);
    shown += w.units;
  }
  EXPECT_EQ(shown, win32::Wide(expected));
  // A buffer of lines a write: far fewer writes than lines.
  EXPECT_LE(g_written.size(), expected.size() / HandleOutput::kConsoleBuffer + 2);
}

TEST_F(Output, ACharacterSplitAcrossPiecesReachesTheConsoleWhole) {
  HandleOutput buffer(kConsole, true);
  std::ostream out(&buffer);
  const std::string text = "受信箱 ✉ 𠮷\n";
  // Byte by byte, with a flush after every byte: no write ever carries half a character.
  for (const char c : text) out.put(c).flush();
  std::wstring shown;
  for (const Written& w : g_written) shown += w.units;
  EXPECT_EQ(shown, L"受信箱 ✉ \U00020BB7\n");
  for (const Written& w : g_written)
    for (const wchar_t u : w.units) EXPECT_NE(u, L'\uFFFD');
}

TEST_F(Output, APipeGetsTheBytesThroughOneBuffer) {
  std::string expected;
  {
    HandleOutput buffer(kPipe, false);
    ASSERT_FALSE(buffer.ToConsole());
    std::ostream out(&buffer);
    for (int i = 0; i < 3000; ++i) {
      ReportLine(out, i);
      expected += "山田 太郎（仕事）\t受信箱\\" + std::to_string(i) + "\t1\t23\t4567\n";
    }
    EXPECT_LE(g_written.size(), expected.size() / HandleOutput::kByteBuffer);
  }  // the rest when the buffer goes
  std::string sent;
  for (const Written& w : g_written) sent += w.bytes;
  EXPECT_EQ(sent, expected);
  EXPECT_LE(g_written.size(), expected.size() / HandleOutput::kByteBuffer + 1);
}

// Standard error shows each warning as its line ends, in one write, after what the report holds
// so far: the census ties the two streams, as wmain does.
TEST_F(Output, AWarningIsOneWriteAfterTheReportSoFar) {
  for (HANDLE outHandle : {kPipe, kConsole}) {
    SCOPED_TRACE(outHandle == kPipe ? "report to a pipe" : "report to the console");
    g_written.clear();
    HandleOutput outBuffer(outHandle, false);
    HandleOutput errBuffer(kErrConsole, true);
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    err.tie(&out);
    ReportLine(out, 1);
    ReportLine(out, 2);
    EXPECT_TRUE(g_written.empty()) << "lines of the report wait in the buffer";
    err << "pelmora-census: cannot read '"
        << "C:\\受信箱\\x"
        << "': "
        << "拒否されました。"
        << "\n";
    ASSERT_EQ(g_written.size(), 2u);
    EXPECT_EQ(g_written[0].handle, outHandle);
    EXPECT_EQ(g_written[1].handle, kErrConsole);
    EXPECT_EQ(g_written[1].units,
              L"pelmora-census: cannot read 'C:\\受信箱\\x': 拒否されました。\n");
    err << "pelmora-census: "
        << "half";
    EXPECT_EQ(g_written.size(), 2u) << "a line not ended waits";
    err << " a line\n";
    ASSERT_EQ(g_written.size(), 3u);
    EXPECT_EQ(g_written[2].units, L"pelmora-census: half a line\n");
  }
}

// A closed pipe: the write fails, the rest is dropped, and the stream tells of it.
TEST_F(Output, WhatAClosedPipeRefusesIsDropped) {
  g_failAfter = 1;
  HandleOutput buffer(kPipe, true);
  std::ostream out(&buffer);
  out << "first\n";
  out << "second\n" << std::flush;
  EXPECT_TRUE(out.bad());
  out << "third\n" << std::flush;
  ASSERT_EQ(g_written.size(), 1u);
  EXPECT_EQ(g_written[0].bytes, "first\n");
}

// The program itself on a console of the test's own, set to code page 932 (a Japanese
// Windows'): the rows reach the console's screen as text, and the code page is as it was.
TEST(CensusOnAConsole, WritesUtf16AndLeavesTheCodePageAlone) {
  g_outputCalls = {};
  test::TempDir tmp;
  const path data = tmp.Path() / "data";
  const path box = data / test::FromUtf8("受信箱");
  test::fs::create_directories(box);
  test::WriteBytes(data / "Folder.lst", "\xEF\xBB\xBF受信箱\r\n");
  test::WriteBytes(box / "MailBox.ini", "\xEF\xBB\xBF[Account]\r\nName=山田\r\n");

  const UINT before = GetConsoleOutputCP();  // 0: the tests run without a console
  // Wine hands a program started without a terminal a console that shows nothing: one of the
  // test's own instead.
  if (before == 0) FreeConsole();
  if (before == 0 && !AllocConsole())
    GTEST_SKIP() << "no console can be made here: " << GetLastError();
  // Wine without a display makes a console that takes no code page.
  if (!SetConsoleOutputCP(932)) {
    if (before == 0) FreeConsole();
    GTEST_SKIP() << "this console takes no code page: " << GetLastError();
  }
  HANDLE screen =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  SetHandleInformation(screen, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

  std::wstring self(32768, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  const path program = path(self).parent_path().parent_path() / "cli" / "pelmora-census.exe";
  std::wstring command = L"\"" + program.wstring() + L"\" --data-dir \"" + data.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = screen;
  startup.hStdError = screen;
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             nullptr, &startup, &info));
  ASSERT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0);
  DWORD status = 9999;
  GetExitCodeProcess(info.hProcess, &status);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(GetConsoleOutputCP(), 932u);

  // The first line of the screen: "山田", a tab's worth of blanks, "受信箱", ...
  std::wstring line(240, L'\0');
  DWORD read = 0;
  ASSERT_TRUE(ReadConsoleOutputCharacterW(screen, line.data(), 240, {0, 0}, &read));
  line.resize(read);
  EXPECT_EQ(line.rfind(L"山田", 0), 0u) << test::Utf8(path(line));
  EXPECT_NE(line.find(L"受信箱"), std::wstring::npos) << test::Utf8(path(line));
  CloseHandle(screen);
  if (before == 0) {
    FreeConsole();
  } else {
    SetConsoleOutputCP(before);
  }
}

}  // namespace
}  // namespace pelmora::census
