graph [
   node [
      id 0
      label "he said \"hi\""
   ]
   node [
      id 1
      label "x"
   ]
   node [
      id 2
      label ""
   ]
   node [
      id 3
      label ""
   ]
   edge [
      id 0
      source 0
      target 1
   ]
   edge [
      id 1
      source 1
      target 2
   ]
   edge [
      id 2
      source 3
      target 3
   ]
]
