#include "scan/MailBoxCensus.h"

#include <optional>

#include "platform/Locale.h"
#include "scan/CountFormat.h"

namespace pelmora {

MailBoxCensus::MailBoxCensus(CensusHost& host) : FHost(host) {}

MailBoxCensus::~MailBoxCensus() {
  FLanding.Cut();
  if (FScanStop) FScanStop->Set();
}

void MailBoxCensus::BeginScan() {
  auto stop = std::make_shared<folders::StopSignal>();  // first: a failure here changes nothing
  std::string separator = locale::ThousandsSeparator();
  ++FScan;
  if (FScanStop) FScanStop->Set();
  FScanStop = std::move(stop);
  FSeparator = std::move(separator);
}

std::string MailBoxFolder(std::string_view dataDir, std::string_view line) {
  return std::string(dataDir).append(line);
}

void MailBoxCensus::ClearResults() {
  FResults.clear();
  FRows.Clear();
}

MailBoxResult& MailBoxCensus::Keep(MailBoxResult result) {
  FResults.push_back(std::move(result));
  return FResults.back();
}

bool MailBoxCensus::Wait() {
  const int scan = FScan;
  const bool goOn = FHost.WaitForMessages();
  return goOn && scan == FScan;
}

bool MailBoxCensus::Pump() {
  // The caller is the latest scan (an older one has already been told to stop); anything run by
  // this pump that begins a scan makes it stale.
  const int scan = FScan;
  const bool goOn = FHost.ProcessMessages();
  return goOn && scan == FScan;
}

void MailBoxCensus::StartWorker(int row, const std::string& folder,
                                std::optional<std::uint64_t> measured) {
  TMyThread::Create(row, folder, FFileSystem, FLanding, FScan, measured);
}

void MailBoxCensus::LandSize(int scan, std::int32_t row, std::int64_t bytes) {
  // An earlier scan's worker addresses rows that are no longer its own.
  if (scan != FScan) return;
  const std::optional<std::string> text = FormatCount(bytes, FSeparator);
  if (text && FRows.SetSubItem(row, kSizeItem, *text) &&
      static_cast<std::size_t>(row) < FResults.size())
    FResults[static_cast<std::size_t>(row)].size = bytes;
}

}  // namespace pelmora
