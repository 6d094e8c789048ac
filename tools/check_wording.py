#!/usr/bin/env python3
"""Fails when the tree's own words point at a design document.

The code says what it does in its own terms. A comment such as "see the
Part's data model", "Part 3.108" or "the specification" and a file named
after a "spec" send the reader to papers that are not in the tree. This check
reads every tracked text file's lines and every tracked path and lists each
place that does so:

  - the word "specification" (any case), anywhere;
  - "Part" or "Parts" followed by a number ("Part 3.108", "Part 0 / Part 1")
    or used as a document's name ("the Part's", "the Part says");
  - a document's file name ("piece-01.md", "overview.md");
  - a path with "spec" as a word of its name ("fft_spec.h", "pers_spec_*").

Identifiers such as FftSpecComplexFloat32 or a variable named spec are code,
not references, and are left alone: the word rules read whole words only.

Usage: check_wording.py [ROOT]      checks the git tree at ROOT (default: .)
       check_wording.py --self-test  proves each rule fires and stays quiet
"""
import os
import re
import subprocess
import sys

import tree_check

LINE_RULES = [
    (re.compile(r"\bspecifications?\b", re.IGNORECASE), "names a specification"),
    (re.compile(r"\bParts?\s+\d+(\.\d+)*\b"), "cites a numbered Part"),
    (re.compile(r"\bthe Part(?:'s|\s+says|\s+describes|\s+asks)\b"), "cites the Part as a document"),
    (re.compile(r"\bpiece-\d\d\.md\b|\boverview\.md\b"), "names a design document's file"),
]
PATH_RULE = re.compile(r"(^|[/_.-])spec([/_.-]|$)", re.IGNORECASE)

# Files whose bytes are data, not words.
SKIPPED_SUFFIXES = (".png", ".bmp", ".jpg", ".gif", ".ico", ".bin", ".iqbin", ".wv", ".wvd",
                    ".siqd", ".xdat", ".ftr", ".pdf")
SKIPPED_PREFIXES = ("fuzz/corpus/",)
THIS_FILE = "tools/check_wording.py"


def findings_in_text(path, text):
    out = []
    for number, line in enumerate(text.splitlines(), 1):
        for rule, why in LINE_RULES:
            if rule.search(line):
                out.append(f"{path}:{number}: {why}: {line.strip()[:120]}")
    return out


def findings_in_path(path):
    return [f"{path}: file name refers to a specification"] if PATH_RULE.search(path) else []


def tracked_paths(root):
    """The files git tracks; without git, every file outside build folders."""
    try:
        return subprocess.check_output(["git", "-C", root, "ls-files"], text=True,
                                       stderr=subprocess.DEVNULL).split("\n")
    except (OSError, subprocess.CalledProcessError):
        paths = []
        for folder, subfolders, names in os.walk(root):
            subfolders[:] = [d for d in subfolders if d not in (".git", "build")]
            paths += [os.path.relpath(os.path.join(folder, n), root) for n in names]
        return paths


def check_tree(root):
    paths = tracked_paths(root)
    out = []
    for path in filter(None, paths):
        out += findings_in_path(path)
        if path == THIS_FILE or path.startswith(SKIPPED_PREFIXES) or path.endswith(SKIPPED_SUFFIXES):
            continue
        full = os.path.join(root, path)
        if not os.path.isfile(full):
            continue
        with open(full, "rb") as f:
            data = f.read()
        if b"\0" in data:
            continue
        out += findings_in_text(path, data.decode("utf-8", errors="replace"))
    return out


def self_test():
    must_fire = [
        "// see the Part's data model",
        "// Part 3.108 OnKeyDown",
        "template <int Part>  // Part 0 / Part 1",
        "// An FFT specification is built once.",
        "// as overview.md says",
        "// from piece-03.md",
    ]
    must_stay_quiet = [
        "FftSpecComplexFloat32* spec = nullptr;",
        "status = init(&spec, order);",
        "// part 0 runs on the calling thread",
        "// The real part of each element.",
        "// Spectrum window: RBW, span and ACPR read-outs.",
    ]
    failures = []
    for line in must_fire:
        if not findings_in_text("x.cpp", line):
            failures.append(f"not caught: {line}")
    for line in must_stay_quiet:
        if findings_in_text("x.cpp", line):
            failures.append(f"caught by mistake: {line}")
    for path in ["fft/setup/fft_spec.h", "plots/plot_pers_spec.cpp", "plots/windows/pers_spec_wndw.h"]:
        if not findings_in_path(path):
            failures.append(f"path not caught: {path}")
    for path in ["plots/spectrum_window.cpp", "core/spectral/avg_spectrum.h", "plots/plot_spgm.h"]:
        if findings_in_path(path):
            failures.append(f"path caught by mistake: {path}")
    for f in failures:
        print(f)
    return 1 if failures else 0


def main(argv):
    return tree_check.run(argv, check_tree, self_test, "place(s) refer to a design document; say what the code does instead.")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
