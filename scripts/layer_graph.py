"""Cycles of a directed graph, for scripts/check-layers: the include graph between files and the
graph of the places in layers.txt are held to the same rule."""
import sys


def find_cycles(graph):
    """Each cycle of {node: [nodes]} found by a depth-first walk, as "a -> b -> a", sorted; a loop
    is reported once for every way the walk first closes it."""
    state, stack, cycles = {}, [], set()

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for target in graph.get(node, []):
            if state.get(target) == "open":
                cycles.add(" -> ".join(stack[stack.index(target):] + [target]))
            elif target not in state:
                visit(target)
        stack.pop()
        state[node] = "done"

    sys.setrecursionlimit(10000)
    for node in graph:
        if node not in state:
            visit(node)
    return sorted(cycles)
