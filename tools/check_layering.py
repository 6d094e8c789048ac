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

Usage: check_layering.py [ROOT]      checks the tree at ROOT (default: .)
       check_layering.py --self-test  proves each rule fires and stays quiet
"""
import os
import re
import sys
import tempfile

import tree_check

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


def check_tree(root):
    layers = read_table(os.path.join(root, "tools", "layers.txt"))
    return table_problems(layers) + include_problems(root, layers) + readme_problems(root, layers)


def write_tree(root, files):
    for path, text in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as f:
            f.write(text)


def self_test():
    """A small sound tree that must pass, then the same tree with one example
    of each fault, each of which must be reported and nothing else."""
    sound = {
        "tools/layers.txt":
            "# folder  library  may use\n"
            "base      lv_base  -\n"
            "base/gui  lv_base_gui  base\n"
            "core      lv_core  base\n"
            "app       lv_app   base base/gui core\n",
        "README.md":
            "| folder | library | what | may use |\n"
            "|---|---|---|---|\n"
            "| `base/` | `lv_base` | the bottom | \u2014 |\n"
            "| `base/gui/` | `lv_base_gui` | windows | base |\n"
            "| `core/` | `lv_core` | the core | base |\n"
            "| `app/` | `lv_app`, `prog` | the program | base, base/gui, core |\n"
            "| `tests/` | | tests | everything |\n",
        "base/a.h": "#include <vector>\n",
        "base/a.cpp": '#include "base/a.h"\n',
        "base/gui/w.cpp": '#include "base/gui/w.h"\n#include "base/a.h"\n#include <QWidget>\n',
        "core/c.cpp": '#include "core/c.h"\n#include "base/a.h"\n#include "other/x.h"\n',
        "app/main.cpp": '#include "core/c.h"\n#include "base/gui/w.h"\n',
        "tests/core/c_test.cpp": '#include "app/main.h"\n#include "tests/support/t.h"\n',
    }
    table, readme = sound["tools/layers.txt"], sound["README.md"]
    # Each fault on its own over the sound tree, with the one finding it must give.
    cases = [
        ({"core/d.cpp": '#include "core/c.h"\n#include "app/main.h"\n'},
         "core/d.cpp: core includes app/main.h (core may not use app)"),
        # A folder inside a layer's folder that is a layer of its own is that layer.
        ({"core/d.cpp": '#include "base/gui/w.h"\n'},
         "core/d.cpp: core includes base/gui/w.h (core may not use base/gui)"),
        ({"base/b.h": '#include "base/a.h"\n#include "core/c.h"\n'},
         "base/b.h: base includes core/c.h (base may not use core)"),
        # A layer that uses one listed after it (the README agrees, so only the table is wrong).
        ({"tools/layers.txt": table.replace("core      lv_core  base", "core      lv_core  base app"),
          "README.md": readme.replace("| the core | base |", "| the core | base, app |")},
         "layers.txt: core may use app, which is not a layer listed before it"),
        ({"README.md": readme.replace("| the core | base |", "| the core | base, app |")},
         'README.md: the code map says core/ may use "base, app", layers.txt "base"'),
        ({"README.md": readme.replace("| `base/gui/` | `lv_base_gui` | windows | base |", "")},
         "README.md: the code map has no row for base/gui/ (lv_base_gui)"),
    ]
    failures = []
    with tempfile.TemporaryDirectory() as root:
        write_tree(root, sound)
        failures += [f"reported in the sound tree: {f}" for f in check_tree(root)]
    for change, want in cases:
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {**sound, **change})
            found = check_tree(root)
        if found != [want]:
            failures.append(f"for {want!r} the check reported {found}")
    for f in failures:
        print(f"self-test: {f}")
    if not failures:
        print(f"self-test: all {len(cases)} faults reported, the sound tree left alone")
    return 1 if failures else 0


def main(argv):
    return tree_check.run(argv, check_tree, self_test, "layering problems", "0 layering problems")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
