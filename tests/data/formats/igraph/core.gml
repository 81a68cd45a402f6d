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
    name "a2"
  ]
  node
  [
    id 2
    name "a3"
  ]
  node
  [
    id 3
    name "a4"
  ]
  node
  [
    id 4
    name "a5"
  ]
  node
  [
    id 5
    name "a6"
  ]
  node
  [
    id 6
    name "a7"
  ]
  node
  [
    id 7
    name "a8"
  ]
  node
  [
    id 8
    name "b1"
  ]
  node
  [
    id 9
    name "b2"
  ]
  node
  [
    id 10
    name "b3"
  ]
  node
  [
    id 11
    name "b4"
  ]
  node
  [
    id 12
    name "b5"
  ]
  node
  [
    id 13
    name "p1"
  ]
  node
  [
    id 14
    name "p2"
  ]
  node
  [
    id 15
    name "p3"
  ]
  node
  [
    id 16
    name "t1"
  ]
  node
  [
    id 17
    name "t2"
  ]
  node
  [
    id 18
    name "t3"
  ]
  node
  [
    id 19
    name "t4"
  ]
  node
  [
    id 20
    name "t5"
  ]
  node
  [
    id 21
    name "t6"
  ]
  node
  [
    id 22
    name "t7"
  ]
  node
  [
    id 23
    name "t8"
  ]
  node
  [
    id 24
    name "t9"
  ]
  node
  [
    id 25
    name "t10"
  ]
  node
  [
    id 26
    name "t11"
  ]
  node
  [
    id 27
    name "t12"
  ]
  node
  [
    id 28
    name "t13"
  ]
  node
  [
    id 29
    name "t14"
  ]
  node
  [
    id 30
    name "t15"
  ]
  node
  [
    id 31
    name "t16"
  ]
  node
  [
    id 32
    name "t17"
  ]
  node
  [
    id 33
    name "t18"
  ]
  node
  [
    id 34
    name "t19"
  ]
  node
  [
    id 35
    name "c1"
  ]
  node
  [
    id 36
    name "c2"
  ]
  node
  [
    id 37
    name "c3"
  ]
  node
  [
    id 38
    name "c4"
  ]
  node
  [
    id 39
    name "c5"
  ]
  node
  [
    id 40
    name "f1"
  ]
  node
  [
    id 41
    name "f2"
  ]
  node
  [
    id 42
    name "f3"
  ]
  node
  [
    id 43
    name "f4"
  ]
  node
  [
    id 44
    name "f5"
  ]
  node
  [
    id 45
    name "f6"
  ]
  node
  [
    id 46
    name "f7"
  ]
  node
  [
    id 47
    name "e1"
  ]
  node
  [
    id 48
    name "e2"
  ]
  node
  [
    id 49
    name "i1"
  ]
  node
  [
    id 50
    name "i2"
  ]
  node
  [
    id 51
    name "i3"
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
    target 0
  ]
  edge
  [
    source 5
    target 4
  ]
  edge
  [
    source 6
    target 5
  ]
  edge
  [
    source 7
    target 6
  ]
  edge
  [
    source 7
    target 4
  ]
  edge
  [
    source 3
    target 1
  ]
  edge
  [
    source 9
    target 8
  ]
  edge
  [
    source 10
    target 9
  ]
  edge
  [
    source 10
    target 8
  ]
  edge
  [
    source 11
    target 9
  ]
  edge
  [
    source 12
    target 11
  ]
  edge
  [
    source 12
    target 10
  ]
  edge
  [
    source 13
    target 2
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
    target 8
  ]
  edge
  [
    source 16
    target 0
  ]
  edge
  [
    source 17
    target 16
  ]
  edge
  [
    source 18
    target 0
  ]
  edge
  [
    source 19
    target 17
  ]
  edge
  [
    source 20
    target 17
  ]
  edge
  [
    source 21
    target 6
  ]
  edge
  [
    source 22
    target 6
  ]
  edge
  [
    source 23
    target 22
  ]
  edge
  [
    source 24
    target 22
  ]
  edge
  [
    source 25
    target 11
  ]
  edge
  [
    source 26
    target 11
  ]
  edge
  [
    source 27
    target 25
  ]
  edge
  [
    source 28
    target 26
  ]
  edge
  [
    source 29
    target 26
  ]
  edge
  [
    source 30
    target 14
  ]
  edge
  [
    source 31
    target 14
  ]
  edge
  [
    source 32
    target 14
  ]
  edge
  [
    source 33
    target 14
  ]
  edge
  [
    source 34
    target 30
  ]
  edge
  [
    source 36
    target 35
  ]
  edge
  [
    source 37
    target 36
  ]
  edge
  [
    source 37
    target 35
  ]
  edge
  [
    source 38
    target 37
  ]
  edge
  [
    source 39
    target 38
  ]
  edge
  [
    source 41
    target 40
  ]
  edge
  [
    source 42
    target 40
  ]
  edge
  [
    source 43
    target 40
  ]
  edge
  [
    source 44
    target 42
  ]
  edge
  [
    source 45
    target 42
  ]
  edge
  [
    source 46
    target 43
  ]
  edge
  [
    source 48
    target 47
  ]
]
