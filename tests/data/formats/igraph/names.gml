Creator "igraph"
Version 1
graph
[
  directed 0
  node
  [
    id 0
    name "a1"
  ]
  node
  [
    id 1
    name "new york"
  ]
  node
  [
    id 2
    name "zoë"
  ]
  node
  [
    id 3
    name "Łódź"
  ]
  node
  [
    id 4
    name "a&amp;b"
  ]
  node
  [
    id 5
    name "<x>"
  ]
  node
  [
    id 6
    name "t1"
  ]
  node
  [
    id 7
    name "t2"
  ]
  node
  [
    id 8
    name "t3"
  ]
  node
  [
    id 9
    name "t4"
  ]
  node
  [
    id 10
    name "日本"
  ]
  node
  [
    id 11
    name "t6"
  ]
  node
  [
    id 12
    name "c1"
  ]
  node
  [
    id 13
    name "c2"
  ]
  node
  [
    id 14
    name "c3"
  ]
  node
  [
    id 15
    name "c4"
  ]
  node
  [
    id 16
    name "f1"
  ]
  node
  [
    id 17
    name "f2"
  ]
  node
  [
    id 18
    name "f3"
  ]
  node
  [
    id 19
    name "i1"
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
    source 2
    target 0
  ]
  edge
  [
    source 3
    target 2
  ]
  edge
  [
    source 4
    target 3
  ]
  edge
  [
    source 4
    target 2
  ]
  edge
  [
    source 5
    target 0
  ]
  edge
  [
    source 6
    target 5
  ]
  edge
  [
    source 7
    target 5
  ]
  edge
  [
    source 8
    target 4
  ]
  edge
  [
    source 9
    target 8
  ]
  edge
  [
    source 10
    target 8
  ]
  edge
  [
    source 11
    target 1
  ]
  edge
  [
    source 13
    target 12
  ]
  edge
  [
    source 14
    target 13
  ]
  edge
  [
    source 15
    target 14
  ]
  edge
  [
    source 15
    target 12
  ]
  edge
  [
    source 17
    target 16
  ]
  edge
  [
    source 18
    target 17
  ]
]
