// The options table's parser over any argument vector, for both programs: it never fails but with
// an answer of its own (help or version on standard output, a usage error of one line on standard
// error), and it says the same of the same arguments every time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "cmdline/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelmora::cmdline;
  // The arguments: the input split at NUL bytes.
  std::vector<std::string> args;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (std::size_t at = 0; at <= bytes.size() && args.size() < 16;) {
    const std::size_t end = std::min(bytes.find('\0', at), bytes.size());
    args.emplace_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  for (const Program program : {Program::kWindow, Program::kCensus}) {
    Arguments first, second;
    const std::optional<Answer> answer = Parse(program, args, first);
    const std::optional<Answer> again = Parse(program, args, second);
    PELMORA_FUZZ_CHECK(answer.has_value() == again.has_value());
    if (!answer) {
      PELMORA_FUZZ_CHECK(first.dataDir == second.dataDir && first.prefix == second.prefix);
      PELMORA_FUZZ_CHECK(first.output == second.output && first.order == second.order);
      continue;
    }
    PELMORA_FUZZ_CHECK(answer->status == again->status && answer->out == again->out &&
                       answer->err == again->err);
    if (answer->status == 0) {
      PELMORA_FUZZ_CHECK(!answer->out.empty() && answer->err.empty());
    } else {
      PELMORA_FUZZ_CHECK(answer->status == 2 || answer->status == 1);
      PELMORA_FUZZ_CHECK(answer->out.empty() && !answer->err.empty());
      PELMORA_FUZZ_CHECK(answer->err.starts_with(NameOf(program)));
    }
  }
  return 0;
}
