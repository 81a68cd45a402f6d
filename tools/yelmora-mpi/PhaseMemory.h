// PhaseMemory: the peak resident size of each phase of a run on one rank.
#ifndef YELMORA_MPI_PHASEMEMORY_H
#define YELMORA_MPI_PHASEMEMORY_H

#include <cstdint>
#include <string>
#include <vector>

namespace ymr::mpi {

/// The peak resident set of this process in each phase, in the order the
/// phases ended. On Linux the kernel's high-water mark is read at the end of
/// a phase and then set back to the current size, so that each phase gets
/// its own peak (mapped input pages that the process touched included);
/// elsewhere every phase gets the process's peak so far.
class PhaseMemory {
public:
  struct Phase {
    std::string name;
    std::uint64_t peakBytes;
  };

  /// Ends the phase `name`, begun where the previous one ended.
  void end(const std::string& name);
  const std::vector<Phase>& phases() const { return done; }
  /// The largest peak of all phases ended so far.
  std::uint64_t peakBytes() const { return peak; }

private:
  std::vector<Phase> done;
  std::uint64_t peak = 0;
};

} // namespace ymr::mpi

#endif // YELMORA_MPI_PHASEMEMORY_H
