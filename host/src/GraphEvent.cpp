// GraphEvent: the structural events a graph sends.
#include <yelmora/Graph.h>

namespace ymr {

// Every constructor sends the event as YMR_MODIFICATION with the graph as sender, and sets just
// the payload member that matches its last argument.
GraphEvent::GraphEvent(const Graph& graph, GraphEventType type, node n)
    : Event(graph, Event::YMR_MODIFICATION), evtType(type), evtNode(n) {}
GraphEvent::GraphEvent(const Graph& graph, GraphEventType type, edge e)
    : Event(graph, Event::YMR_MODIFICATION), evtType(type), evtEdge(e) {}
GraphEvent::GraphEvent(const Graph& graph, GraphEventType type, const std::vector<node>* nodes)
    : Event(graph, Event::YMR_MODIFICATION), evtType(type), evtNodes(nodes) {}
GraphEvent::GraphEvent(const Graph& graph, GraphEventType type, const std::vector<edge>* edges)
    : Event(graph, Event::YMR_MODIFICATION), evtType(type), evtEdges(edges) {}
GraphEvent::GraphEvent(const Graph& graph, GraphEventType type, const Graph* subGraph)
    : Event(graph, Event::YMR_MODIFICATION), evtType(type), evtSubGraph(subGraph) {}

GraphEvent::~GraphEvent() = default;

Graph* GraphEvent::getGraph() const {
  // The cast is unchecked; it holds because each constructor passes a Graph as the sender. Event
  // drops the const, so a listener gets a mutable graph.
  return static_cast<Graph*>(sender());
}

} // namespace ymr
