graph [
  multigraph 1
  node [
    id 0
    label "a"
    weight 1.5
  ]
  node [
    id 1
    label "q&#34;u&#38;o<t&#233;&#10;"
    color "red"
    pos 1
    pos 2
  ]
  node [
    id 2
    label "c"
    value NAN
  ]
  edge [
    source 0
    target 2
    key 0
    w 2
  ]
  edge [
    source 0
    target 2
    key 1
  ]
  edge [
    source 0
    target 0
    key 0
  ]
  edge [
    source 1
    target 2
    key 0
  ]
]
