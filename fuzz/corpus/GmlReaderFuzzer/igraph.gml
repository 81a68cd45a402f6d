Creator "igraph version 0.10.2 Tue Dec 22 19:59:40 2026"
Version 1
graph
[
  directed 0
  node
  [
    id 0
    name "a"
    x 1
  ]
  node
  [
    id 1
    name "b"
    x 2.5
  ]
  node
  [
    id 2
    name "c&quot;d"
    x Inf
  ]
  edge
  [
    source 1
    target 0
  ]
  edge
  [
    source 2
    target 1
  ]
  edge
  [
    source 1
    target 0
  ]
]
