#include "cli/Options.h"

#include "cmdline/Options.h"

namespace pelmora::census {

namespace {

Format FormatOf(cmdline::Output output) {
  switch (output) {
    case cmdline::Output::kCsv:
      return Format::kCsv;
    case cmdline::Output::kJson:
      return Format::kJson;
    case cmdline::Output::kTsv:
      break;
  }
  return Format::kTsv;
}

SortKey SortKeyOf(cmdline::Order order) {
  switch (order) {
    case cmdline::Order::kSize:
      return SortKey::kSize;
    case cmdline::Order::kFiles:
      return SortKey::kFiles;
    case cmdline::Order::kFolders:
      return SortKey::kFolders;
    case cmdline::Order::kFolder:
      return SortKey::kFolder;
    case cmdline::Order::kAccount:
      return SortKey::kAccount;
    case cmdline::Order::kGrowth:
      return SortKey::kGrowth;
    case cmdline::Order::kListOrder:
      break;
  }
  return SortKey::kListOrder;
}

}  // namespace

std::optional<cmdline::Answer> ParseArguments(const std::vector<std::string>& args,
                                              Options& options) {
  cmdline::Arguments arguments;
  if (auto answer = cmdline::Parse(cmdline::Program::kCensus, args, arguments)) return answer;
  options.report.format = FormatOf(arguments.output);
  options.report.sort = SortKeyOf(arguments.order);
  options.report.total = arguments.total;
  options.report.human = arguments.human;
  options.report.reverse = arguments.reverse;
  options.dataDir = std::move(arguments.dataDir);
  options.quiet = arguments.quiet;
  options.verbose = arguments.verbose;
  options.prefix = std::move(arguments.prefix);
  options.listPrefixes = arguments.listPrefixes;
  options.save = std::move(arguments.save);
  options.compare = std::move(arguments.compare);
  options.html = std::move(arguments.html);
  if (options.report.sort == SortKey::kGrowth && !options.compare)
    return cmdline::UsageError("pelmora-census", "--sort=growth needs --compare");
  return std::nullopt;
}

}  // namespace pelmora::census
