/*
 * Parses JSON text by recursive descent into a tree of Value objects that own their strings. Parse
 * makes a Reader for one text; its Document reads the outermost value and accepts it only when
 * nothing but blanks follows. The Read functions share one position, at_, and each leaves it just
 * past what it took. The first failure is kept in problem_ and travels up as false, and Document
 * adds the place.
 */
#include "cli/Json.h"

#include "platform/Utf16.h"

namespace pelmora::census::json {

namespace {

// Bounds the recursion and with it the stack used. The outermost value has depth 0, so a value
// inside 64 arrays is read and one inside 65 is refused.
constexpr int kMaxDepth = 64;

// Good for one text only, since the position and the problem are not reset. It holds a view, so
// the text must outlive it.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<Value> Document(std::string& problem) {
    Value value;
    if (ReadValue(value, 0)) {
      Blanks();
      if (at_ == text_.size()) return value;
      problem_ = "text after the end";
    }
    // The byte is counted from 1: for {"a" 1} reading stops at index 5, giving "':' expected at
    // byte 6". problem is left alone on success.
    problem = problem_ + " at byte " + std::to_string(at_ + 1);
    return std::nullopt;
  }

 private:
  // Returns false so that a caller can fail in one statement.
  bool Fail(const char* what) {
    if (problem_.empty()) problem_ = what;
    return false;
  }

  void Blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }

  // substr is cut at the end of the text, so a shortened word simply compares unequal. What
  // follows the word is left to the caller: truex fails as text after the end.
  bool Literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return Fail("not a JSON value");
    at_ += word.size();
    return true;
  }

  // The first byte after blanks decides the kind. value must be newly made, because null relies on
  // the default kind.
  bool ReadValue(Value& value, int depth) {
    if (depth > kMaxDepth) return Fail("nested too deep");
    Blanks();
    if (at_ == text_.size()) return Fail("unexpected end");
    const char c = text_[at_];
    if (c == '{') return ReadObject(value, depth);
    if (c == '[') return ReadArray(value, depth);
    if (c == '"') {
      value.kind = Value::Kind::kString;
      return ReadString(value.text);
    }
    if (c == 't' || c == 'f') {
      value.kind = Value::Kind::kBool;
      value.boolean = c == 't';
      return Literal(c == 't' ? "true" : "false");
    }
    if (c == 'n') return Literal("null");
    if (c == '-' || (c >= '0' && c <= '9')) return ReadNumber(value);
    return Fail("not a JSON value");
  }

  // Members keep their order, repeated names included. After a comma the loop demands another
  // name, so {"a":1,} is refused.
  bool ReadObject(Value& value, int depth) {
    value.kind = Value::Kind::kObject;
    ++at_;
    Blanks();
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
      return true;
    }
    for (;;) {
      Blanks();
      std::string name;
      if (at_ == text_.size() || text_[at_] != '"') return Fail("a member name expected");
      if (!ReadString(name)) return false;
      Blanks();
      if (at_ == text_.size() || text_[at_] != ':') return Fail("':' expected");
      ++at_;
      Value member;
      if (!ReadValue(member, depth + 1)) return false;
      value.members.push_back({std::move(name), std::move(member)});
      Blanks();
      if (at_ < text_.size() && text_[at_] == ',') {
        ++at_;
        continue;
      }
      if (at_ < text_.size() && text_[at_] == '}') {
        ++at_;
        return true;
      }
      return Fail("',' or '}' expected");
    }
  }

  bool ReadArray(Value& value, int depth) {
    value.kind = Value::Kind::kArray;
    ++at_;
    Blanks();
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return true;
    }
    for (;;) {
      Value item;
      if (!ReadValue(item, depth + 1)) return false;
      value.items.push_back(std::move(item));
      Blanks();
      if (at_ < text_.size() && text_[at_] == ',') {
        ++at_;
        continue;
      }
      if (at_ < text_.size() && text_[at_] == ']') {
        ++at_;
        return true;
      }
      return Fail("',' or ']' expected");
    }
  }

  // Checks the form but converts nothing. After a leading 0 no further digit is taken: 012 yields
  // 0 and leaves 12, which the caller then refuses.
  bool ReadNumber(Value& value) {
    value.kind = Value::Kind::kNumber;
    const std::size_t start = at_;
    const auto digits = [this] {
      const std::size_t from = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ > from;
    };
    if (text_[at_] == '-') ++at_;
    if (at_ < text_.size() && text_[at_] == '0') {
      ++at_;
    } else if (!digits()) {
      return Fail("a digit expected");
    }
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (!digits()) return Fail("a digit expected");
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!digits()) return Fail("a digit expected");
    }
    value.text = std::string(text_.substr(start, at_ - start));
    return true;
  }

  bool Hex4(unsigned& code) {
    if (text_.size() - at_ < 4) return Fail("a \\u escape expected");
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      // 16 marks a character that is no hex digit, a value no real digit can have.
      const unsigned digit = c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
                             : c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10)
                             : c >= 'A' && c <= 'F' ? static_cast<unsigned>(c - 'A' + 10)
                                                    : 16u;
      if (digit == 16) return Fail("a hex digit expected");
      code = code * 16 + digit;
    }
    return true;
  }

  bool ReadString(std::string& out) {
    ++at_;  // the opening quote
    for (;;) {
      if (at_ == text_.size()) return Fail("unterminated string");
      const char c = text_[at_++];
      if (c == '"') return true;
      // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would
      // otherwise be negative and count as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ == text_.size()) return Fail("unterminated string");
      const char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned code = 0;
          if (!Hex4(code)) return false;
          if (code >= 0xD800 && code < 0xDC00) {
            unsigned low = 0;
            if (text_.substr(at_, 2) != "\\u") return Fail("a lone surrogate");
            at_ += 2;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low >= 0xE000) return Fail("a lone surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code < 0xE000) {
            return Fail("a lone surrogate");
          }
          text::AppendUtf8(code, out);
          break;
        }
        default:
          return Fail("an unknown escape");
      }
    }
  }

  std::string_view text_;
  // The next byte to read; never beyond the text's size, which the substr calls and the
  // subtraction in Hex4 rely on.
  std::size_t at_ = 0;
  std::string problem_;
};

}  // namespace

// The first match wins when a name is repeated. A value that is no object has no members and gives
// null. The pointer holds only while members is unchanged.
const Value* Value::Find(std::string_view name) const {
  for (const Member& member : members)
    if (member.name == name) return &member.value;
  return nullptr;
}

Value* Value::Find(std::string_view name) {
  for (Member& member : members)
    if (member.name == name) return &member.value;
  return nullptr;
}

std::optional<std::uint64_t> Value::Unsigned() const {
  if (kind != Kind::kNumber || text.empty() || text.size() > 20) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so n cannot wrap. With n at 1844674407370955161, a next digit of
    // 5 gives 2^64 - 1 and passes, while 6 is refused.
    if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

std::optional<Value> Parse(std::string_view text, std::string& problem) {
  return Reader(text).Document(problem);
}

}  // namespace pelmora::census::json
