graph [
  node [
    id 0
    label "a1"
  ]
  node [
    id 1
    label "new york"
  ]
  node [
    id 2
    label "zo&#235;"
  ]
  node [
    id 3
    label "&#321;&#243;d&#378;"
  ]
  node [
    id 4
    label "a&#38;b"
  ]
  node [
    id 5
    label "<x>"
  ]
  node [
    id 6
    label "t1"
  ]
  node [
    id 7
    label "t2"
  ]
  node [
    id 8
    label "t3"
  ]
  node [
    id 9
    label "t4"
  ]
  node [
    id 10
    label "&#26085;&#26412;"
  ]
  node [
    id 11
    label "t6"
  ]
  node [
    id 12
    label "c1"
  ]
  node [
    id 13
    label "c2"
  ]
  node [
    id 14
    label "c3"
  ]
  node [
    id 15
    label "c4"
  ]
  node [
    id 16
    label "f1"
  ]
  node [
    id 17
    label "f2"
  ]
  node [
    id 18
    label "f3"
  ]
  node [
    id 19
    label "i1"
  ]
  edge [
    source 0
    target 1
    weight 6
  ]
  edge [
    source 0
    target 2
    weight 7
  ]
  edge [
    source 0
    target 5
    weight 2
  ]
  edge [
    source 1
    target 2
    weight 3
  ]
  edge [
    source 1
    target 11
    weight 2
  ]
  edge [
    source 2
    target 3
    weight 1
  ]
  edge [
    source 2
    target 4
    weight 9
  ]
  edge [
    source 3
    target 4
    weight 2
  ]
  edge [
    source 4
    target 8
    weight 9
  ]
  edge [
    source 5
    target 6
    weight 6
  ]
  edge [
    source 5
    target 7
    weight 1
  ]
  edge [
    source 8
    target 9
    weight 4
  ]
  edge [
    source 8
    target 10
    weight 1
  ]
  edge [
    source 12
    target 13
    weight 7
  ]
  edge [
    source 12
    target 15
    weight 4
  ]
  edge [
    source 13
    target 14
    weight 7
  ]
  edge [
    source 14
    target 15
    weight 2
  ]
  edge [
    source 16
    target 17
    weight 2
  ]
  edge [
    source 17
    target 18
    weight 9
  ]
]
