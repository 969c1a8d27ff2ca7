#!/usr/bin/env python3
"""Checks that the build's link graph has no cycle.

The build writes every target with the libraries it links (tests/layering/CMakeLists.txt:
one line per target, "name<TAB>dep;dep;...", from the targets' LINK_LIBRARIES and
INTERFACE_LINK_LIBRARIES). A cycle among them means two libraries need each other: a layer
that is not one. Links to anything that is not a target of the file (system or imported
libraries) are ignored. A graph CMake draws (`cmake --graphviz=FILE.dot`) is read as well.

Usage: check_links.py <link graph file or .dot file>   (prints each cycle, exits 1 when there is any)
       check_links.py --self-test         (checks that an injected cycle is found)
"""
import re
import sys

# Generator-expression wrappers CMake leaves in link lists, and the directory marker it adds
# to a link made from another folder ("sf_game::@(0x55...)").
LINK_ONLY = re.compile(r"^\$<LINK_ONLY:(.+)>$")
DIRECTORY_MARK = re.compile(r"::@(\(.*?\))?$")


DOT_NODE = re.compile(r'"(node\d+)"\s*\[\s*label\s*=\s*"([^"]*)"')
DOT_EDGE = re.compile(r'"(node\d+)"\s*->\s*"(node\d+)"')


def parse_dot(text):
    """The graph of a Graphviz file that CMake wrote: its nodes' labels and the links between them."""
    names = dict(DOT_NODE.findall(text))
    graph = {name: set() for name in names.values()}
    for a, b in DOT_EDGE.findall(text):
        if a in names and b in names and a != b:
            graph[names[a]].add(names[b])
    return graph


def parse(lines):
    graph = {}
    for line in lines:
        line = line.rstrip("\n")
        if not line:
            continue
        name, _, deps = line.partition("\t")
        targets = graph.setdefault(name, set())
        for dep in deps.split(";"):
            dep = DIRECTORY_MARK.sub("", dep.strip())
            m = LINK_ONLY.match(dep)
            if m:
                dep = m.group(1)
            if dep and not dep.startswith("$<") and not dep.startswith("::@"):
                targets.add(dep)
    return {name: {d for d in deps if d in graph and d != name} for name, deps in graph.items()}


def cycles(graph):
    """Strongly connected components with more than one target (Tarjan), each sorted."""
    index, low, stack, on_stack, out = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                out.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return out


def self_test():
    cases = [
        # the shape the game had: the game and the screens linking each other
        (["sf_game\tsf_engine;sf_screens", "sf_screens\tsf_engine;sf_game", "sf_engine\t"], [["sf_game", "sf_screens"]]),
        # a longer loop, written the ways CMake writes links
        (["a\t$<LINK_ONLY:b>", "b\tc::@(0x5561)", "c\ta;Threads::Threads", "d\ta"], [["a", "b", "c"]]),
        # a diamond is no cycle; a self-link and unknown libraries are ignored
        (["top\tleft;right", "left\tbase", "right\tbase", "base\tbase;m;GTest::gtest"], []),
        # the same two shapes as CMake's Graphviz output draws them
        ('digraph "P" {\n"node0" [ label = "sf_game", shape = egg ];\n"node1" [ label = "sf_screens" ];\n'
         '"node0" -> "node1" [ style = dotted ] // sf_game -> sf_screens\n"node1" -> "node0"\n}', [["sf_game", "sf_screens"]]),
        ('digraph "P" {\n"node0" [ label = "a" ];\n"node1" [ label = "b" ];\n"node0" -> "node1"\n}', []),
    ]
    ok = True
    for lines, want in cases:
        got = cycles(parse_dot(lines) if isinstance(lines, str) else parse(lines))
        if got != want:
            ok = False
            print(f"self-test: {lines}: expected {want}, got {got}")
    print("self-test passed" if ok else "self-test FAILED")
    return 0 if ok else 1


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--self-test":
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        text = f.read()
    graph = parse_dot(text) if text.lstrip().startswith(("digraph", "graph")) else parse(text.splitlines())
    found = cycles(graph)
    for loop in found:
        print("link cycle among " + ", ".join(loop))
    print(f"{len(found)} link cycle(s)" if found else f"no link cycle among {len(graph)} targets")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
