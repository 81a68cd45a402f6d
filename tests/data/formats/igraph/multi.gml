Creator "igraph"
Version 1
graph
[
  directed 0
  node
  [
    id 0
    name "m1"
  ]
  node
  [
    id 1
    name "m2"
  ]
  node
  [
    id 2
    name "m3"
  ]
  node
  [
    id 3
    name "m4"
  ]
  node
  [
    id 4
    name "m5"
  ]
  node
  [
    id 5
    name "m6"
  ]
  node
  [
    id 6
    name "m7"
  ]
  node
  [
    id 7
    name "m8"
  ]
  node
  [
    id 8
    name "m9"
  ]
  node
  [
    id 9
    name "m10"
  ]
  node
  [
    id 10
    name "m11"
  ]
  node
  [
    id 11
    name "m12"
  ]
  node
  [
    id 12
    name "m13"
  ]
  node
  [
    id 13
    name "m14"
  ]
  node
  [
    id 14
    name "m15"
  ]
  node
  [
    id 15
    name "m16"
  ]
  node
  [
    id 16
    name "m17"
  ]
  node
  [
    id 17
    name "m18"
  ]
  node
  [
    id 18
    name "m19"
  ]
  node
  [
    id 19
    name "m20"
  ]
  node
  [
    id 20
    name "m21"
  ]
  node
  [
    id 21
    name "m22"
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
    source 1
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
    source 5
    target 3
  ]
  edge
  [
    source 7
    target 6
  ]
  edge
  [
    source 8
    target 7
  ]
  edge
  [
    source 8
    target 7
  ]
  edge
  [
    source 9
    target 8
  ]
  edge
  [
    source 11
    target 10
  ]
  edge
  [
    source 12
    target 11
  ]
  edge
  [
    source 12
    target 12
  ]
  edge
  [
    source 13
    target 11
  ]
  edge
  [
    source 13
    target 13
  ]
  edge
  [
    source 14
    target 14
  ]
  edge
  [
    source 17
    target 16
  ]
  edge
  [
    source 17
    target 16
  ]
  edge
  [
    source 17
    target 16
  ]
  edge
  [
    source 19
    target 18
  ]
  edge
  [
    source 20
    target 19
  ]
  edge
  [
    source 21
    target 20
  ]
  edge
  [
    source 21
    target 18
  ]
  edge
  [
    source 18
    target 18
  ]
  edge
  [
    source 21
    target 4
  ]
]
