#!/usr/bin/python3
"""The greedy colourings of NetworkX (greedy_color with each of its strategies) on one DIMACS
edge file, from Debian's python3-networkx. Prints one line per strategy: its name, the colours
of its colouring (checked proper here), the processor seconds of the colouring alone.

    greedy_peers.py FILE
"""
import random
import sys
import time

import networkx

NETWORKX_STRATEGIES = ["largest_first", "random_sequential", "smallest_last", "independent_set",
                       "connected_sequential_bfs", "connected_sequential_dfs", "saturation_largest_first"]


def read_edges(path):
    n, edges = 0, set()
    with open(path) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "p":
                n = int(parts[2])
            elif parts[0] == "e":
                u, v = int(parts[1]), int(parts[2])
                if u != v:
                    edges.add((min(u, v), max(u, v)))
    return n, sorted(edges)


def colours_if_proper(colour, edges):
    if any(colour[u] == colour[v] for u, v in edges):
        return "improper"
    return str(len(set(colour.values())))


def main():
    n, edges = read_edges(sys.argv[1])
    graph = networkx.Graph()
    graph.add_nodes_from(range(1, n + 1))
    graph.add_edges_from(edges)
    for strategy in NETWORKX_STRATEGIES:
        random.seed(1)  # random_sequential draws its order from the random module
        start = time.process_time()
        colour = networkx.greedy_color(graph, strategy=strategy)
        seconds = time.process_time() - start
        print(f"{strategy} {colours_if_proper(colour, edges)} {seconds:.3f}")

if __name__ == "__main__":
    main()
