#include "cli/Output_win32.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/Wide_win32.h"

namespace pelmora::census {

OutputCalls g_outputCalls;

namespace {

// The length of `bytes` without a UTF-8 sequence that its end cuts short.
std::size_t WholeUtf8(const std::string& bytes, std::size_t end) {
  std::size_t lead = end;
  for (int back = 0; back < 3 && lead > 0; ++back) {
    const auto c = static_cast<unsigned char>(bytes[lead - 1]);
    if ((c & 0xC0) != 0x80) break;
    --lead;
  }
  if (lead == 0) return end;
  const auto c = static_cast<unsigned char>(bytes[lead - 1]);
  const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  return lead - 1 + length > end ? lead - 1 : end;
}

}  // namespace

HandleOutput::HandleOutput(HANDLE handle, bool lines) : handle_(handle), lines_(lines) {
  DWORD mode = 0;
  console_ = g_outputCalls.getConsoleMode(handle, &mode) != 0;
  limit_ = console_ ? kConsoleBuffer : kByteBuffer;
  held_.reserve(limit_);
}

HandleOutput::~HandleOutput() {
  // A sequence still cut short at the end goes as it is: the converter marks it.
  if (Drain(true) && !held_.empty()) WriteUtf16(held_);
}

HandleOutput::int_type HandleOutput::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  xsputn(&ch, 1);
  return c;
}

std::streamsize HandleOutput::xsputn(const char* s, std::streamsize n) {
  const auto size = static_cast<std::size_t>(n);
  if (failed_) return n;
  held_.append(s, size);
  if ((lines_ && std::memchr(s, '\n', size) != nullptr) || held_.size() >= limit_) Drain(false);
  return n;
}

int HandleOutput::sync() {
  return Drain(true) ? 0 : -1;
}

bool HandleOutput::Drain(bool all) {
  if (failed_) {
    held_.clear();
    return false;
  }
  if (held_.empty()) return true;
  std::size_t cut = held_.size();
  if (!all) {
    const std::size_t line = held_.rfind('\n');
    if (line != std::string::npos) {
      cut = line + 1;
    } else if (held_.size() < limit_) {
      return true;
    }
  }
  if (console_) cut = WholeUtf8(held_, cut);
  if (cut == 0) return true;
  const bool ok = console_ ? WriteUtf16(held_.substr(0, cut)) : WriteBytes(held_.data(), cut);
  held_.erase(0, cut);
  if (!ok) {
    failed_ = true;
    held_.clear();
  }
  return ok;
}

bool HandleOutput::WriteBytes(const char* data, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    DWORD written = 0;
    if (!g_outputCalls.writeFile(handle_, data + done, chunk, &written, nullptr) || written == 0)
      return false;
    done += written;
  }
  return true;
}

bool HandleOutput::WriteUtf16(const std::string& utf8) {
  const std::wstring units = win32::Wide(utf8);
  for (std::size_t done = 0; done < units.size();) {
    // A piece no larger than a buffer's worth, so that no call asks more of the console than
    // the buffer's own writes do.
    const auto chunk = static_cast<DWORD>(std::min(units.size() - done, kConsoleBuffer));
    DWORD written = 0;
    if (!g_outputCalls.writeConsole(handle_, units.data() + done, chunk, &written, nullptr) ||
        written == 0)
      return false;
    done += written;
  }
  return true;
}

}  // namespace pelmora::census
