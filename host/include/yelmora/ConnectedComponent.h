// ConnectedComponent: the core library's built-in "Connected Component"
// measure.
#ifndef YELMORA_CONNECTEDCOMPONENT_H
#define YELMORA_CONNECTEDCOMPONENT_H

#include <yelmora/DoubleAlgorithm.h>

#include <string>

namespace ymr {

/// Numbers the connected components of `graph` 0, 1, 2, ... in the order in
/// which allNodes() yields their first node, edge directions ignored, and
/// writes each node's number into `result` (edge values untouched). Registered
/// with the PluginLister when the core library loads.
///
/// Cost: O(nodes + edges) of `graph`, whatever its node ids (expected, for ids
/// scattered thinly over a large root); about 16 bytes per node and 8 per edge
/// of working memory besides `result`.
class ConnectedComponent : public DoubleAlgorithm {
public:
  explicit ConnectedComponent(const PluginContext* context);
  ~ConnectedComponent() override;

  std::string name() const override { return "Connected Component"; }
  std::string group() const override { return "Component"; }
  std::string author() const override { return "Yelmora measures developers"; }
  std::string date() const override { return "01/02/2005"; }
  std::string info() const override { return "Numbers the connected components of a graph."; }
  std::string release() const override { return "1.0"; }
  std::string yelmoraRelease() const override { return "4.8"; }

  /// False, with nothing written, when `graph` or `result` is missing.
  bool check(std::string& errorMessage) override;
  bool run() override;
};

} // namespace ymr

#endif // YELMORA_CONNECTEDCOMPONENT_H
