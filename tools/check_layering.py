#!/usr/bin/env python3
"""Fails when a library of the program uses a layer its table does not allow.

The table is tools/layers.txt: one line a layer, bottom-up, with its folder,
its library and the layers it may use. A source or header of a layer may
include headers of its own layer and of the layers its line names, never of
another; tests/, bench/, fuzz/ and tools/ stand above everything. The link
graph is checked against the same table at configure time
(cmake/LvHelpers.cmake); this check covers the includes, which can reach
another layer without any link. It also fails when the table names a layer it
does not list before the one that uses it (a cycle), and when the "may use"
column of the README's code map says something other than the table.

usage: check_layering.py REPO_ROOT
"""
import os
import re
import sys

SOURCE = re.compile(r"\.(h|hpp|cpp|inl)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# A row of the README's code map: | `folder/` | `library`... | what | may use |
README_ROW = re.compile(r"^\|\s*`([^`]+)/`\s*\|\s*`([^`]+)`[^|]*\|.*\|\s*([^|]*?)\s*\|\s*$")
NONE = "—"


def read_table(path):
    """The layers in file order: a list of (folder, library, [may use])."""
    layers = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].split()
            if not line:
                continue
            if len(line) < 3:
                raise SystemExit(f"{path}:{number}: a layer needs a folder, a library and what it may use")
            uses = [] if line[2:] == ["-"] else line[2:]
            layers.append((line[0], line[1], uses))
    return layers


def table_problems(layers):
    """Uses of a layer not listed before the user: unknown names or cycles."""
    problems = []
    seen = set()
    for folder, _, uses in layers:
        for used in uses:
            if used not in seen:
                problems.append(f"layers.txt: {folder} may use {used}, which is not a layer listed before it")
        seen.add(folder)
    return problems


def layer_of(path, folders):
    """The most specific layer whose folder holds path, or None."""
    best = None
    for layer in folders:
        if path == layer or path.startswith(layer + "/"):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def include_problems(root, layers):
    allowed = {folder: set(uses) | {folder} for folder, _, uses in layers}
    problems = []
    for top in sorted({folder.split("/")[0] for folder in allowed}):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not SOURCE.search(name):
                    continue
                full = os.path.join(folder, name)
                rel = os.path.relpath(full, root)
                own = layer_of(rel, allowed)
                with open(full, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for target in INCLUDE.findall(text):
                    other = layer_of(target, allowed)
                    if other is not None and other not in allowed[own]:
                        problems.append(f"{rel}: {own} includes {target} ({own} may not use {other})")
    return problems


def readme_problems(root, layers):
    """The README's code map shows each layer's line of the table."""
    path = os.path.join(root, "README.md")
    if not os.path.exists(path):
        return []
    shown = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = README_ROW.match(line)
            if m:
                shown[(m.group(1), m.group(2))] = m.group(3)
    problems = []
    for folder, library, uses in layers:
        want = ", ".join(uses) if uses else NONE
        got = shown.get((folder, library))
        if got is None:
            problems.append(f"README.md: the code map has no row for {folder}/ ({library})")
        elif got != want:
            problems.append(f"README.md: the code map says {folder}/ may use \"{got}\", layers.txt \"{want}\"")
    return problems


def main(root):
    layers = read_table(os.path.join(root, "tools", "layers.txt"))
    problems = table_problems(layers) + include_problems(root, layers) + readme_problems(root, layers)
    for p in problems:
        print(p)
    print(f"{len(problems)} layering problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
