// TreeComponents: the "Connected Tree Component" values of a distributed
// graph.
#ifndef YELMORA_MPI_TREECOMPONENTS_H
#define YELMORA_MPI_TREECOMPONENTS_H

#include "DistributedEdgeList.h"
#include "Exchange.h"

#include <cstdint>
#include <vector>

namespace ymr::mpi {

/// What the computation cost, for the cost report.
struct TreeComponentsCost {
  std::uint64_t peelRounds = 0;    ///< rake-and-compress rounds of the 2-core
  std::uint64_t hookingRounds = 0; ///< hooking and shortcutting rounds, all searches
  std::uint64_t coreNodes = 0;
  /// Seconds on this rank: the ghost set-up, the peeling rounds, the last
  /// search, and the numbering.
  double setupSeconds = 0, peelSeconds = 0, searchSeconds = 0, numberSeconds = 0;
};

/// The value of every owned node, by id: the nodes of the 2-core (nodes of
/// degree 0 or 1 peeled until none is left; a loop counts 2, each parallel
/// edge once) get the number of their core component, 0..K-1, the others the
/// number of their tree in the forest of peeled nodes, K.. (1.. when the core
/// is empty); components are numbered by their smallest first-appearance
/// index. Collective. Rounds: O(log n) searches of O(log n) rounds each on
/// the graphs this was measured on (see docs/mpi.md); memory: 8 bytes per
/// edge end and about 40 bytes per owned node and per distinct remote
/// neighbour. Frees `graph.neighbours` once it has made them slots.
std::vector<std::uint64_t> treeComponents(Exchange& exchange, DistributedGraph& graph,
                                          TreeComponentsCost& cost);

} // namespace ymr::mpi

#endif // YELMORA_MPI_TREECOMPONENTS_H
