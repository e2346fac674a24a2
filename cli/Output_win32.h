// The census's standard output and error on Windows. A console takes UTF-16 through
// WriteConsoleW, which needs no change of its code page; a pipe or a file takes the UTF-8 bytes.
// Either way through one buffer, never a system call per byte as the C runtime's unbuffered
// console stream makes.
#pragma once

#include <windows.h>

#include <cstddef>
#include <streambuf>
#include <string>

namespace pelmora::census {

// What the output asks of the system; tests replace it to play a console or a pipe and to count
// the writes. Set while no output is made.
struct OutputCalls {
  BOOL(WINAPI* getConsoleMode)(HANDLE, LPDWORD) = GetConsoleMode;
  BOOL(WINAPI* writeConsole)(HANDLE, const VOID*, DWORD, LPDWORD, LPVOID) = WriteConsoleW;
  BOOL(WINAPI* writeFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) = WriteFile;
};
extern OutputCalls g_outputCalls;

// A stream buffer over one standard handle, for one thread. Whole lines are written: with
// `lines`, each time a line is complete (standard error: a warning shows at once); otherwise when
// the buffer is full. Everything held is written on a flush and when it goes. Once a write has
// failed (a closed pipe) the rest is dropped, as a closed pipe would drop it.
class HandleOutput : public std::streambuf {
 public:
  // How much is held before it is written: a console's write stays well below what Windows 7's
  // console takes in one call.
  static constexpr std::size_t kConsoleBuffer = 8 * 1024;
  static constexpr std::size_t kByteBuffer = 64 * 1024;

  HandleOutput(HANDLE handle, bool lines);
  ~HandleOutput() override;
  HandleOutput(const HandleOutput&) = delete;
  HandleOutput& operator=(const HandleOutput&) = delete;

  bool ToConsole() const { return console_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  // Writes what is held up to the end of its last whole line, or all of it when `all` (a UTF-8
  // sequence cut by the buffer's end waits for its rest on a console).
  bool Drain(bool all);
  bool WriteBytes(const char* data, std::size_t size);
  bool WriteUtf16(const std::string& utf8);

  HANDLE handle_;
  bool console_;
  bool lines_;
  bool failed_ = false;
  std::size_t limit_;
  std::string held_;
};

}  // namespace pelmora::census
