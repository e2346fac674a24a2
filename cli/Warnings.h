// The warnings of a census: each folder or file that a walk could not read, once, however many
// walks met it (the counts and the size walk both do).
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/Walk.h"

namespace pelmora::census {

class Warnings : public folders::UnreadableSink {
 public:
  // Listens to every walk while it lives.
  Warnings();
  ~Warnings();
  Warnings(const Warnings&) = delete;
  Warnings& operator=(const Warnings&) = delete;

  // Any thread.
  void CannotRead(const std::string& hostPath, const std::string& reason) override;
  // The lines not taken yet, each "pelmora-census: cannot read 'PATH': REASON". Any thread.
  std::vector<std::string> Take();
  // Whether anything could not be read. Any thread.
  bool Any();

 private:
  std::mutex mutex_;
  std::set<std::string> seen_;      // host paths told already (mutex_)
  std::vector<std::string> lines_;  // not taken yet (mutex_)
};

}  // namespace pelmora::census
