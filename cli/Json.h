// A small JSON reader for the census's own history lines: objects, arrays, strings, numbers,
// true, false and null. Numbers keep their text, so that a 64-bit count reads back exactly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::census::json {

struct Member;

struct Value {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  std::string text;  // a string's value, or a number as written
  std::vector<Value> items;
  std::vector<Member> members;

  // The member called name of an object; null when there is none.
  const Value* Find(std::string_view name) const;
  Value* Find(std::string_view name);
  // A whole number from 0 to 2^64 - 1; none for anything else.
  std::optional<std::uint64_t> Unsigned() const;
};

struct Member {
  std::string name;
  Value value;
};

// The whole of text as one value, blanks around it allowed. None, with problem set to what is
// wrong and where, when it is not JSON (or nests deeper than 64).
std::optional<Value> Parse(std::string_view text, std::string& problem);

}  // namespace pelmora::census::json
