// The progress line of a census at a terminal: drawn on standard error once the census has run
// for half a second, redrawn at most ten times a second, erased at the end. It is cut to one
// column less than the terminal is wide (read again after the terminal is resized), so that it
// never wraps and every redraw covers the last.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace pelmora::census {

class Progress {
 public:
  // line() gives the line to draw; it runs on the main thread only, when the hand-over is
  // served. Nothing is drawn, and no thread started, unless `show`.
  // columns() gives the terminal's width now (0: unknown, the line is not cut).
  Progress(std::ostream& err, bool show, std::function<std::string()> line,
           std::function<std::size_t()> columns = nullptr);
  // Stops (see Stop).
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Main thread: writes `text` (whole lines) above the progress line, which is drawn again.
  void Print(const std::string& text);
  // Main thread: no more redraws; the line is erased.
  void Stop();

 private:
  void Tick();  // on the main thread
  void Draw();
  void Erase();

  std::ostream& err_;
  const std::function<std::string()> line_;
  const std::function<std::size_t()> columns_;
  std::size_t drawn_ = 0;  // the width of the line on the terminal now (0: none)
  bool started_ = false;   // the first tick has come (main thread)
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;  // mutex_
  std::thread ticker_;
};

}  // namespace pelmora::census
