graph [
  multigraph 1
  node [
    id 0
    label "m1"
  ]
  node [
    id 1
    label "m2"
  ]
  node [
    id 2
    label "m3"
  ]
  node [
    id 3
    label "m4"
  ]
  node [
    id 4
    label "m5"
  ]
  node [
    id 5
    label "m6"
  ]
  node [
    id 6
    label "m7"
  ]
  node [
    id 7
    label "m8"
  ]
  node [
    id 8
    label "m9"
  ]
  node [
    id 9
    label "m10"
  ]
  node [
    id 10
    label "m11"
  ]
  node [
    id 11
    label "m12"
  ]
  node [
    id 12
    label "m13"
  ]
  node [
    id 13
    label "m14"
  ]
  node [
    id 14
    label "m15"
  ]
  node [
    id 15
    label "m16"
  ]
  node [
    id 16
    label "m17"
  ]
  node [
    id 17
    label "m18"
  ]
  node [
    id 18
    label "m19"
  ]
  node [
    id 19
    label "m20"
  ]
  node [
    id 20
    label "m21"
  ]
  node [
    id 21
    label "m22"
  ]
  edge [
    source 0
    target 1
    key 0
    weight 6
  ]
  edge [
    source 0
    target 1
    key 1
    weight 1
  ]
  edge [
    source 0
    target 2
    key 0
    weight 7
  ]
  edge [
    source 1
    target 2
    key 0
    weight 3
  ]
  edge [
    source 2
    target 3
    key 0
    weight 2
  ]
  edge [
    source 3
    target 4
    key 0
    weight 9
  ]
  edge [
    source 3
    target 5
    key 0
    weight 2
  ]
  edge [
    source 4
    target 21
    key 0
    weight 1
  ]
  edge [
    source 6
    target 7
    key 0
    weight 6
  ]
  edge [
    source 7
    target 8
    key 0
    weight 1
  ]
  edge [
    source 7
    target 8
    key 1
    weight 9
  ]
  edge [
    source 8
    target 9
    key 0
    weight 4
  ]
  edge [
    source 10
    target 11
    key 0
    weight 1
  ]
  edge [
    source 11
    target 12
    key 0
    weight 2
  ]
  edge [
    source 11
    target 13
    key 0
    weight 7
  ]
  edge [
    source 12
    target 12
    key 0
    weight 7
  ]
  edge [
    source 13
    target 13
    key 0
    weight 2
  ]
  edge [
    source 14
    target 14
    key 0
    weight 4
  ]
  edge [
    source 16
    target 17
    key 0
    weight 2
  ]
  edge [
    source 16
    target 17
    key 1
    weight 9
  ]
  edge [
    source 16
    target 17
    key 2
    weight 7
  ]
  edge [
    source 18
    target 19
    key 0
    weight 1
  ]
  edge [
    source 18
    target 21
    key 0
    weight 1
  ]
  edge [
    source 18
    target 18
    key 0
    weight 7
  ]
  edge [
    source 19
    target 20
    key 0
    weight 2
  ]
  edge [
    source 20
    target 21
    key 0
    weight 4
  ]
]
