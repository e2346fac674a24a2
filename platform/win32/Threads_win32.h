// How many processors a Windows process may run on, as a rule over what the system tells, so that
// tests can play a machine of more than 64 processors.
#pragma once

#include <cstdint>

namespace pelmora::threads {

// What the system tells of the processors.
struct ProcessorFacts {
  bool masks = false;         // GetProcessAffinityMask answered
  std::uint64_t process = 0;  // the processors of its group the process may run on
  std::uint64_t system = 0;   // every processor of that group
  unsigned allGroups = 0;     // GetActiveProcessorCount(ALL_PROCESSOR_GROUPS); 0: not known
};

// The processors the process may run on: those of its affinity mask when the mask leaves some
// out (start /affinity, a job object); else every active processor of every group, since a
// mask covers one group of at most 64 (and is 0 for a process whose threads span groups). 0 when
// nothing is known.
int UsableCoresOf(const ProcessorFacts& facts);

}  // namespace pelmora::threads
