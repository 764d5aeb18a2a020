#!/usr/bin/env python3
"""The drawing of the program's libraries, made from the build's link graph.

    layer_drawing.py GRAPH                 prints the drawing
    layer_drawing.py GRAPH DOC NAME        fails unless DOC holds that drawing
                                           between <!-- layers:NAME --> and
                                           <!-- /layers:NAME -->
    layer_drawing.py --write GRAPH DOC NAME  puts the drawing there

One line per library or program of the system (tests, benchmarks and fuzz
targets left out), bottom layer first, with the libraries it links that no
other of its links already brings (the transitive reduction), so the
drawing shows the layering rather than every edge.
"""

import sys


def read_graph(path):
    targets, sources, links = [], {}, {}
    with open(path, encoding="utf-8") as graph:
        for line in graph:
            fact = line.split()
            if len(fact) < 3:
                continue
            kind, name, item = fact[0], fact[1], fact[2]
            if kind == "target":
                targets.append(name)
                sources.setdefault(name, [])
                links.setdefault(name, [])
            elif kind == "source":
                sources.setdefault(name, []).append(item)
            elif kind == "link":
                links.setdefault(name, []).append(item)
    return targets, sources, links


LAYER_FOLDERS = ("platform/", "log/", "base/", "text/", "tables/", "store/",
                 "net/", "app/", "tools/")


def is_of_the_system(name, files):
    """A library or program made of the system's own code: not a test,
    benchmark or fuzz target, nor a resource script, a generated header or a
    third-party library built beside it."""
    if name.startswith(("test_", "fuzz_", "bench_")):
        return False
    if any(f.startswith(("tests/", "bench/")) for f in files):
        return False
    return any(f.startswith(LAYER_FOLDERS) for f in files)


def drawing(path):
    targets, sources, links = read_graph(path)
    kept = [t for t in targets if is_of_the_system(t, sources[t])]
    kept_set = set(kept)
    direct = {t: [l for l in links[t] if l in kept_set and l != t] for t in kept}

    reach = {}

    def below(t, seen=()):
        if t not in reach:
            if t in seen:
                raise SystemExit(f"link cycle through {t}")
            found = set()
            for l in direct[t]:
                found.add(l)
                found |= below(l, seen + (t,))
            reach[t] = found
        return reach[t]

    for t in kept:
        below(t)

    def depth(t):
        return 0 if not direct[t] else 1 + max(depth(l) for l in direct[t])

    lines = []
    for t in sorted(kept, key=lambda t: (depth(t), kept.index(t))):
        needed = [l for l in direct[t]
                  if not any(l in reach[o] for o in direct[t] if o != l)]
        needed = sorted(set(needed), key=kept.index)
        lines.append(f"{t} <- {', '.join(needed)}" if needed else t)
    return lines


def block_in(doc, name):
    start, end = f"<!-- layers:{name} -->", f"<!-- /layers:{name} -->"
    with open(doc, encoding="utf-8") as text:
        body = text.read()
    if start not in body or end not in body:
        return None
    inner = body.split(start, 1)[1].split(end, 1)[0]
    return [l.strip() for l in inner.splitlines()
            if l.strip() and not l.strip().startswith("```")]


def write_block(doc, name, lines):
    start, end = f"<!-- layers:{name} -->", f"<!-- /layers:{name} -->"
    with open(doc, encoding="utf-8") as text:
        body = text.read()
    head, rest = body.split(start, 1)
    tail = rest.split(end, 1)[1]
    inner = "\n```\n" + "\n".join(lines) + "\n```\n"
    with open(doc, "w", encoding="utf-8") as text:
        text.write(head + start + inner + end + tail)


def main(argv):
    if len(argv) == 5 and argv[1] == "--write":
        write_block(argv[3], argv[4], drawing(argv[2]))
        return 0
    if len(argv) == 2:
        print("\n".join(drawing(argv[1])))
        return 0
    if len(argv) == 4:
        wanted, found = drawing(argv[1]), block_in(argv[2], argv[3])
        if found == wanted:
            return 0
        print(f"{argv[2]}: the drawing '{argv[3]}' is not the build's; it should read"
              f" (layer_drawing.py --write GRAPH {argv[2]} {argv[3]} puts it there):")
        print("\n".join(wanted))
        return 1
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
