#include "cli/Progress.h"

#include <chrono>

#include "workers/HandOver.h"

namespace pelmora::census {

namespace {

constexpr auto kFirst = std::chrono::milliseconds(500);
constexpr auto kEvery = std::chrono::milliseconds(100);

// The terminal columns a UTF-8 line takes, near enough for erasing it: one a character.
std::size_t Columns(const std::string& line) {
  std::size_t n = 0;
  for (const char c : line) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

Progress::Progress(std::ostream& err, bool show, std::function<std::string()> line)
    : err_(err), line_(std::move(line)) {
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
  const std::string line = line_();
  const std::size_t columns = Columns(line);
  err_ << '\r' << line;
  if (columns < drawn_) err_ << std::string(drawn_ - columns, ' ') << '\r' << line;
  err_.flush();
  drawn_ = columns;
}

void Progress::Erase() {
  if (drawn_ == 0) return;
  err_ << '\r' << std::string(drawn_, ' ') << '\r';
  err_.flush();
  drawn_ = 0;
}

}  // namespace pelmora::census
