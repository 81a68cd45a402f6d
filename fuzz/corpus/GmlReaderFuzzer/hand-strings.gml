# comment
Creator "hand"
graph [
  node [ id "n1" label "A&amp;B&#233;" graphics [ x 1.0 y -2.5e3 Line [ point [ x 1 ] ] ] ]
  edge [ source "n2" target "n1" ]
  node [ id "n2" ]
]
