// ConnectedAndTreeComponent: the "Connected Tree Component" measure, which
// numbers the components of a graph's core and of the forest hanging from it
// apart.
#ifndef CONNECTEDANDTREECOMPONENT_H
#define CONNECTEDANDTREECOMPONENT_H

#include <yelmora/DoubleAlgorithm.h>
#include <yelmora/FactoryInterface.h>
#include <yelmora/GraphElements.h>
#include <yelmora/MutableContainer.h>

#include <cstddef>
#include <string>
#include <vector>

/// Splits `graph` into its core (what remains after nodes of degree 0 or 1
/// are stripped again and again) and the stripped forest, and gives every node
/// the number of its connected component: core nodes their number within the
/// core, forest nodes their number within the forest plus one more than the
/// largest core number, so that the two families never share a value.
///
/// The stripping works on a temporary full sub-graph; `graph` keeps its nodes,
/// edges and sub-graphs, and only `result`'s node values change. The
/// numbering is done by the "Connected Component" measure, the one declared
/// dependency.
///
/// Cost: linear in the graph (for node ids that are not scattered thinly over
/// a much larger root; otherwise a sort of the stripped nodes is added), plus
/// what the graph's sub-graph operations cost. The depth-first stripping keeps its path on the
/// heap, never on the call stack, so arbitrarily long paths are fine.
class ConnectedAndTreeComponent : public ymr::DoubleAlgorithm {
public:
  explicit ConnectedAndTreeComponent(const ymr::PluginContext* context);
  ~ConnectedAndTreeComponent() override;

  std::string name() const override { return "Connected Tree Component"; }
  std::string group() const override { return "Component"; }
  std::string author() const override { return "Yelmora measures developers"; }
  std::string date() const override { return "03/01/2005"; }
  std::string info() const override { return "Alpha"; }
  std::string release() const override { return "1.0"; }
  std::string yelmoraRelease() const override { return "4.8"; }

  /// True when every node of `graph` got its value. False, with `result`
  /// and `graph` unchanged, when `graph` or `result` is missing or when
  /// either inner "Connected Component" numbering fails (out of memory, say);
  /// the inner reason is then left with pluginProgress->setError() when there
  /// is a progress reporter. Any other exception (std::bad_alloc from the
  /// stripping) passes through after the working sub-graphs are destroyed.
  /// `result` is not written before both numberings have succeeded; only an
  /// exception while it is being written leaves it partly changed.
  bool run() override;

private:
  /// Nodes removed from the working sub-graph. Appended in removal order and
  /// put in id order once, before use: each node is removed once, so this has
  /// the effect of an ordered set at a fraction of its cost.
  using NodeSet = std::vector<ymr::node>;

  /// Depth-first walk from `n` over `sg` that removes, in post-order, every
  /// node whose degree is at most 1 once everything reached through it has
  /// been handled. Each entered node keeps a snapshot of its neighbours taken
  /// when it was entered.
  void dfsErase(ymr::node n, ymr::Graph* sg, NodeSet& deleted,
                ymr::MutableContainer<bool>& visited);
  /// Removes `n` and then each next node of the chain it starts, as long as
  /// the node at hand has degree exactly 1.
  void startChainErase(ymr::node n, ymr::Graph* sg, NodeSet& deleted);

  /// The depth-first walk's path and neighbour snapshots (see dfsErase). Kept
  /// between the walks of one run so that their storage is allocated once;
  /// released when the run ends.
  struct WalkFrame {
    ymr::node n;
    unsigned int unvisited; ///< entries of its snapshot still on walkSnapshots
  };
  std::vector<WalkFrame> walkPath;
  std::vector<ymr::node> walkSnapshots;
};

/// Creates ConnectedAndTreeComponent objects; its one instance registers
/// itself with the plug-in registry when the library is loaded.
class ConnectedAndTreeComponentFactory : public ymr::FactoryInterface {
public:
  ConnectedAndTreeComponentFactory();
  ymr::Plugin* createPluginObject(ymr::PluginContext* context) override;
};

#endif // CONNECTEDANDTREECOMPONENT_H
