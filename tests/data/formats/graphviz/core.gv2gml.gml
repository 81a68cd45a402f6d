graph [
  version 2
  directed 0
  node [
    id 0
    name "a1"
  ]
  node [
    id 1
    name "a2"
  ]
  node [
    id 2
    name "a3"
  ]
  node [
    id 3
    name "a4"
  ]
  node [
    id 4
    name "a5"
  ]
  node [
    id 5
    name "a6"
  ]
  node [
    id 6
    name "a7"
  ]
  node [
    id 7
    name "a8"
  ]
  node [
    id 8
    name "b1"
  ]
  node [
    id 9
    name "b2"
  ]
  node [
    id 10
    name "b3"
  ]
  node [
    id 11
    name "b4"
  ]
  node [
    id 12
    name "b5"
  ]
  node [
    id 13
    name "p1"
  ]
  node [
    id 14
    name "p2"
  ]
  node [
    id 15
    name "p3"
  ]
  node [
    id 16
    name "t1"
  ]
  node [
    id 17
    name "t2"
  ]
  node [
    id 18
    name "t3"
  ]
  node [
    id 19
    name "t4"
  ]
  node [
    id 20
    name "t5"
  ]
  node [
    id 21
    name "t6"
  ]
  node [
    id 22
    name "t7"
  ]
  node [
    id 23
    name "t8"
  ]
  node [
    id 24
    name "t9"
  ]
  node [
    id 25
    name "t10"
  ]
  node [
    id 26
    name "t11"
  ]
  node [
    id 27
    name "t12"
  ]
  node [
    id 28
    name "t13"
  ]
  node [
    id 29
    name "t14"
  ]
  node [
    id 30
    name "t15"
  ]
  node [
    id 31
    name "t16"
  ]
  node [
    id 32
    name "t17"
  ]
  node [
    id 33
    name "t18"
  ]
  node [
    id 34
    name "t19"
  ]
  node [
    id 35
    name "c1"
  ]
  node [
    id 36
    name "c2"
  ]
  node [
    id 37
    name "c3"
  ]
  node [
    id 38
    name "c4"
  ]
  node [
    id 39
    name "c5"
  ]
  node [
    id 40
    name "f1"
  ]
  node [
    id 41
    name "f2"
  ]
  node [
    id 42
    name "f3"
  ]
  node [
    id 43
    name "f4"
  ]
  node [
    id 44
    name "f5"
  ]
  node [
    id 45
    name "f6"
  ]
  node [
    id 46
    name "f7"
  ]
  node [
    id 47
    name "e1"
  ]
  node [
    id 48
    name "e2"
  ]
  node [
    id 49
    name "i1"
  ]
  node [
    id 50
    name "i2"
  ]
  node [
    id 51
    name "i3"
  ]
  edge [
    id 1
    source 0
    target 1
  ]
  edge [
    id 21
    source 0
    target 16
  ]
  edge [
    id 23
    source 0
    target 18
  ]
  edge [
    id 2
    source 1
    target 2
  ]
  edge [
    id 10
    source 1
    target 3
  ]
  edge [
    id 3
    source 2
    target 3
  ]
  edge [
    id 17
    source 2
    target 13
  ]
  edge [
    id 4
    source 3
    target 4
  ]
  edge [
    id 5
    source 4
    target 0
  ]
  edge [
    id 6
    source 4
    target 5
  ]
  edge [
    id 7
    source 5
    target 6
  ]
  edge [
    id 8
    source 6
    target 7
  ]
  edge [
    id 26
    source 6
    target 21
  ]
  edge [
    id 27
    source 6
    target 22
  ]
  edge [
    id 9
    source 7
    target 4
  ]
  edge [
    id 11
    source 8
    target 9
  ]
  edge [
    id 12
    source 9
    target 10
  ]
  edge [
    id 14
    source 9
    target 11
  ]
  edge [
    id 13
    source 10
    target 8
  ]
  edge [
    id 15
    source 11
    target 12
  ]
  edge [
    id 30
    source 11
    target 25
  ]
  edge [
    id 31
    source 11
    target 26
  ]
  edge [
    id 16
    source 12
    target 10
  ]
  edge [
    id 18
    source 13
    target 14
  ]
  edge [
    id 19
    source 14
    target 15
  ]
  edge [
    id 35
    source 14
    target 30
  ]
  edge [
    id 36
    source 14
    target 31
  ]
  edge [
    id 37
    source 14
    target 32
  ]
  edge [
    id 38
    source 14
    target 33
  ]
  edge [
    id 20
    source 15
    target 8
  ]
  edge [
    id 22
    source 16
    target 17
  ]
  edge [
    id 24
    source 17
    target 19
  ]
  edge [
    id 25
    source 17
    target 20
  ]
  edge [
    id 28
    source 22
    target 23
  ]
  edge [
    id 29
    source 22
    target 24
  ]
  edge [
    id 32
    source 25
    target 27
  ]
  edge [
    id 33
    source 26
    target 28
  ]
  edge [
    id 34
    source 26
    target 29
  ]
  edge [
    id 39
    source 30
    target 34
  ]
  edge [
    id 40
    source 35
    target 36
  ]
  edge [
    id 41
    source 36
    target 37
  ]
  edge [
    id 42
    source 37
    target 35
  ]
  edge [
    id 43
    source 37
    target 38
  ]
  edge [
    id 44
    source 38
    target 39
  ]
  edge [
    id 45
    source 40
    target 41
  ]
  edge [
    id 46
    source 40
    target 42
  ]
  edge [
    id 47
    source 40
    target 43
  ]
  edge [
    id 48
    source 42
    target 44
  ]
  edge [
    id 49
    source 42
    target 45
  ]
  edge [
    id 50
    source 43
    target 46
  ]
  edge [
    id 51
    source 47
    target 48
  ]
]
