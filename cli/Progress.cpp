#include "cli/Progress.h"

#include <algorithm>
#include <chrono>

#include "cli/Terminal.h"
#include "workers/HandOver.h"

namespace pelmora::census {

namespace {

constexpr auto kFirst = std::chrono::milliseconds(500);
constexpr auto kEvery = std::chrono::milliseconds(100);

}  // namespace

Progress::Progress(std::ostream& err, bool show, std::function<std::string()> line,
                   std::function<std::size_t()> columns)
    : err_(err), line_(std::move(line)), columns_(std::move(columns)) {
  if (!show) return;
  // The ticker only asks: the line is made and drawn on the main thread, which serves the
  // hand-over inside the scan and while it waits for the workers.
  ticker_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    auto next = std::chrono::steady_clock::now() + kFirst;
    while (!stop_.wait_until(lock, next, [this] { return stopping_; })) {
      HandOver::Main().Post([this](bool served) {
        if (served) Tick();
      });
      next += kEvery;
    }
  });
}

Progress::~Progress() {
  Stop();
}

void Progress::Stop() {
  if (ticker_.joinable()) {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    stop_.notify_all();
    ticker_.join();
    // Ticks still queued run now, while this object lives; they draw nothing more.
    started_ = false;
    HandOver::Main().ServePending();
  }
  Erase();
}

void Progress::Tick() {
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) return;
  }
  started_ = true;
  Draw();
}

void Progress::Print(const std::string& text) {
  Erase();
  err_ << text;
  if (started_) Draw();
  err_.flush();
}

void Progress::Draw() {
  std::string line = line_();
  // One column short of the width: a line that fills the last column wraps on some terminals.
  const std::size_t width = columns_ ? columns_() : 0;
  if (width > 1) line = CutToColumns(line, width - 1);
  // A terminal made narrower has cut or wrapped the last line already: blank no more than fits.
  if (width > 1) drawn_ = std::min(drawn_, width - 1);
  const std::size_t columns = ColumnsOf(line);
  err_ << '\r' << line;
  if (columns < drawn_) err_ << std::string(drawn_ - columns, ' ') << '\r' << line;
  err_.flush();
  drawn_ = columns;
}

void Progress::Erase() {
  if (drawn_ == 0) return;
  const std::size_t width = columns_ ? columns_() : 0;
  if (width > 1) drawn_ = std::min(drawn_, width - 1);
  err_ << '\r' << std::string(drawn_, ' ') << '\r';
  err_.flush();
  drawn_ = 0;
}

}  // namespace pelmora::census
