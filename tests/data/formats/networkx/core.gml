graph [
  node [
    id 0
    label "a1"
  ]
  node [
    id 1
    label "a2"
  ]
  node [
    id 2
    label "a3"
  ]
  node [
    id 3
    label "a4"
  ]
  node [
    id 4
    label "a5"
  ]
  node [
    id 5
    label "a6"
  ]
  node [
    id 6
    label "a7"
  ]
  node [
    id 7
    label "a8"
  ]
  node [
    id 8
    label "b1"
  ]
  node [
    id 9
    label "b2"
  ]
  node [
    id 10
    label "b3"
  ]
  node [
    id 11
    label "b4"
  ]
  node [
    id 12
    label "b5"
  ]
  node [
    id 13
    label "p1"
  ]
  node [
    id 14
    label "p2"
  ]
  node [
    id 15
    label "p3"
  ]
  node [
    id 16
    label "t1"
  ]
  node [
    id 17
    label "t2"
  ]
  node [
    id 18
    label "t3"
  ]
  node [
    id 19
    label "t4"
  ]
  node [
    id 20
    label "t5"
  ]
  node [
    id 21
    label "t6"
  ]
  node [
    id 22
    label "t7"
  ]
  node [
    id 23
    label "t8"
  ]
  node [
    id 24
    label "t9"
  ]
  node [
    id 25
    label "t10"
  ]
  node [
    id 26
    label "t11"
  ]
  node [
    id 27
    label "t12"
  ]
  node [
    id 28
    label "t13"
  ]
  node [
    id 29
    label "t14"
  ]
  node [
    id 30
    label "t15"
  ]
  node [
    id 31
    label "t16"
  ]
  node [
    id 32
    label "t17"
  ]
  node [
    id 33
    label "t18"
  ]
  node [
    id 34
    label "t19"
  ]
  node [
    id 35
    label "c1"
  ]
  node [
    id 36
    label "c2"
  ]
  node [
    id 37
    label "c3"
  ]
  node [
    id 38
    label "c4"
  ]
  node [
    id 39
    label "c5"
  ]
  node [
    id 40
    label "f1"
  ]
  node [
    id 41
    label "f2"
  ]
  node [
    id 42
    label "f3"
  ]
  node [
    id 43
    label "f4"
  ]
  node [
    id 44
    label "f5"
  ]
  node [
    id 45
    label "f6"
  ]
  node [
    id 46
    label "f7"
  ]
  node [
    id 47
    label "e1"
  ]
  node [
    id 48
    label "e2"
  ]
  node [
    id 49
    label "i1"
  ]
  node [
    id 50
    label "i2"
  ]
  node [
    id 51
    label "i3"
  ]
  edge [
    source 0
    target 1
    weight 6
  ]
  edge [
    source 0
    target 4
    weight 2
  ]
  edge [
    source 0
    target 16
    weight 1
  ]
  edge [
    source 0
    target 18
    weight 4
  ]
  edge [
    source 1
    target 2
    weight 3
  ]
  edge [
    source 1
    target 3
    weight 9
  ]
  edge [
    source 2
    target 3
    weight 7
  ]
  edge [
    source 2
    target 13
    weight 4
  ]
  edge [
    source 3
    target 4
    weight 1
  ]
  edge [
    source 4
    target 5
    weight 9
  ]
  edge [
    source 4
    target 7
    weight 1
  ]
  edge [
    source 5
    target 6
    weight 2
  ]
  edge [
    source 6
    target 7
    weight 6
  ]
  edge [
    source 6
    target 21
    weight 1
  ]
  edge [
    source 6
    target 22
    weight 4
  ]
  edge [
    source 8
    target 9
    weight 4
  ]
  edge [
    source 8
    target 10
    weight 2
  ]
  edge [
    source 8
    target 15
    weight 7
  ]
  edge [
    source 9
    target 10
    weight 1
  ]
  edge [
    source 9
    target 11
    weight 7
  ]
  edge [
    source 10
    target 12
    weight 2
  ]
  edge [
    source 11
    target 12
    weight 7
  ]
  edge [
    source 11
    target 25
    weight 3
  ]
  edge [
    source 11
    target 26
    weight 5
  ]
  edge [
    source 13
    target 14
    weight 2
  ]
  edge [
    source 14
    target 15
    weight 9
  ]
  edge [
    source 14
    target 30
    weight 2
  ]
  edge [
    source 14
    target 31
    weight 5
  ]
  edge [
    source 14
    target 32
    weight 9
  ]
  edge [
    source 14
    target 33
    weight 3
  ]
  edge [
    source 16
    target 17
    weight 2
  ]
  edge [
    source 17
    target 19
    weight 1
  ]
  edge [
    source 17
    target 20
    weight 7
  ]
  edge [
    source 22
    target 23
    weight 1
  ]
  edge [
    source 22
    target 24
    weight 9
  ]
  edge [
    source 25
    target 27
    weight 7
  ]
  edge [
    source 26
    target 28
    weight 3
  ]
  edge [
    source 26
    target 29
    weight 9
  ]
  edge [
    source 30
    target 34
    weight 2
  ]
  edge [
    source 35
    target 36
    weight 4
  ]
  edge [
    source 35
    target 37
    weight 2
  ]
  edge [
    source 36
    target 37
    weight 6
  ]
  edge [
    source 37
    target 38
    weight 9
  ]
  edge [
    source 38
    target 39
    weight 2
  ]
  edge [
    source 40
    target 41
    weight 1
  ]
  edge [
    source 40
    target 42
    weight 4
  ]
  edge [
    source 40
    target 43
    weight 8
  ]
  edge [
    source 42
    target 44
    weight 9
  ]
  edge [
    source 42
    target 45
    weight 7
  ]
  edge [
    source 43
    target 46
    weight 6
  ]
  edge [
    source 47
    target 48
    weight 8
  ]
]
