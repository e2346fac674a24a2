/*
 * Checks a mailbox folder's path in two stages, its text first and the disk second, and throws
 * Error at the first failure. CountMailBox calls the stages apart, so that its walk's own open can
 * stand in for the disk question where OpenAnswersExists allows it.
 */
#include "scan/PathCheck.h"

#include <string_view>

#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Text.h"

namespace pelmora {

namespace {

constexpr std::size_t kMaxPathUnits = 248;  // in UTF-16 units, as the system counts them

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool HasStrayColon(std::string_view path) {
  // The longer prefix is tried first because the shorter one matches it too. With the prefix gone,
  // "\\?\C:\a" is searched from 2 like "C:\a", while "C:\a:b" is caught at 4.
  if (path.starts_with("\\\\?\\UNC\\")) {
    path.remove_prefix(8);
  } else if (path.starts_with("\\\\?\\")) {
    path.remove_prefix(4);
  }
  const std::size_t from = path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':' ? 2 : 0;
  return path.find(':', from) != std::string_view::npos;
}

bool HasInvalidCharacters(std::string_view path) {
  // Stays true for an empty path, which is thus refused like one of spaces only.
  bool blank = true;
  for (const char c : path) {
    // Where char is signed, the bytes of non-ASCII text are negative and would pass for control
    // characters.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || c == '"' || c == '<' || c == '>' || c == '|') return true;
    if (u != ' ') blank = false;
  }
  return blank;
}

}  // namespace

void CheckFolderPath(const std::string& path) {
  CheckFolderPathText(path);
  CheckFolderExists(path);
}

void CheckFolderPathText(const std::string& path) {
  std::string absolute, error;
  if (!folders::AbsolutePath(path, absolute, error)) throw Error(error);
  if (text::ToUtf16(path).size() >= kMaxPathUnits && !path.starts_with("\\\\?\\"))
    throw Error("指定されたパスが長すぎます");
  if (HasStrayColon(path)) throw Error("パスの形式がサポートされていません");
  if (HasInvalidCharacters(path)) throw Error("パスに無効な文字が含まれています");
}

void CheckFolderExists(const std::string& path) {
  const folders::PathKind kind = folders::Probe(path);
  if (kind == folders::PathKind::kMissing || kind == folders::PathKind::kFile)
    throw Error("指定されたパスが見つかりません");
}

bool OpenAnswersExists(const std::string& path) {
  const std::size_t end = path.find_last_not_of("\\/");
  return end != std::string::npos && path[end] != ' ' && path[end] != '.';
}

}  // namespace pelmora
