c solution of sparsecol
c instance mycielski-5-cycle.col
c seed 1
c options -t 0 -b 64 -p 100 -x 10
s col 4
b 2
c lower bound 4: the exhaustive search found no colouring with 3 colours of the 3-core
x 4 exhaustive 11 20
l 1 1
l 2 3
l 3 2
l 4 1
l 5 2
l 6 4
l 7 3
l 8 2
l 9 3
l 10 2
l 11 1
k 2
q 7
q 3
