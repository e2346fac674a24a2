// The built programs answer --help and --version on the handles their starter gives them:
// Pelmora.exe is a GUI program, whose text must still reach a pipe or a file.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "fixtures/TempDir.h"

namespace pelmora::test {
namespace {

struct Result {
  DWORD status = 9999;
  std::string out, err;
};

// The folder of the build: the tests program lies in its tests\ folder.
fs::path BuildFolder() {
  std::wstring self(32768, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return fs::path(self).parent_path().parent_path();
}

// Runs program with one argument, standard output and error into files.
Result RunProgram(const fs::path& program, const std::wstring& argument) {
  TempDir tmp;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const auto create = [&](const fs::path& path) {
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0,
                       nullptr);
  };
  HANDLE out = create(tmp.Path() / "out"), err = create(tmp.Path() / "err");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION info{};
  std::wstring command = L"\"" + program.wstring() + L"\" " + argument;
  Result result;
  if (CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &info)) {
    // A program that opens its window instead of answering is ended here.
    if (WaitForSingleObject(info.hProcess, 30000) == WAIT_TIMEOUT)
      TerminateProcess(info.hProcess, 9999);
    GetExitCodeProcess(info.hProcess, &result.status);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  CloseHandle(out);
  CloseHandle(err);
  result.out = ReadBytes(tmp.Path() / "out").value_or("");
  result.err = ReadBytes(tmp.Path() / "err").value_or("");
  return result;
}

TEST(Programs, AnswerHelpAndVersionOnTheHandlesTheyAreGiven) {
  struct Case {
    const char* program;  // below the build folder
    const wchar_t* argument;
    DWORD status;
    const char* out = "";  // the start of standard output
    const char* err = "";  // the start of standard error
  } cases[] = {
      {.program = "Pelmora.exe", .argument = L"--version", .status = 0, .out = "Pelmora 1.3.0\n"},
      {.program = "Pelmora.exe",
       .argument = L"--help",
       .status = 0,
       .out = "usage: Pelmora [--help] [--version]\n"},
      {.program = "Pelmora.exe",
       .argument = L"--bogus",
       .status = 2,
       .err = "Pelmora: unknown option --bogus"},
      {.program = "cli/pelmora-census.exe",
       .argument = L"--version",
       .status = 0,
       .out = "pelmora-census 1.3.0\n"},
      {.program = "cli/pelmora-census.exe",
       .argument = L"--bogus",
       .status = 2,
       .err = "pelmora-census: unknown option --bogus"},
  };
  for (const Case& c : cases) {
    const fs::path program = BuildFolder() / c.program;
    SCOPED_TRACE(c.program);
    if (!fs::exists(program)) GTEST_SKIP() << "not built: " << c.program;
    const Result result = RunProgram(program, c.argument);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(result.out.starts_with(c.out)) << result.out;
    EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
  }
}

}  // namespace
}  // namespace pelmora::test
