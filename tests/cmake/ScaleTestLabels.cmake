# Read by CTest after the ScaleTest cases were discovered: label them "scale"
# so that `ctest -L scale` runs them and `ctest -LE scale` leaves them out.
set_tests_properties(
  ScaleTest.PathOfTenMillionNodesHangingFromATriangle
  ScaleTest.StarWithAMillionLeaves
  PROPERTIES LABELS scale TIMEOUT 900)
