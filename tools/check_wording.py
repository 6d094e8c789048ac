#!/usr/bin/env python3
"""Fails when the tree's own words point at a design document.

The code says what it does in its own terms. A comment that sends the reader
to a document outside the tree (its name, one of its numbered sections, one
of its file names) or a file named after that document is a reference a
newcomer cannot follow. This check reads every tracked text file's lines and
every tracked path and lists each place that does so.

The terms it looks for are kept rot13-encoded below, so that this file holds
none of them itself and is checked like every other. Identifiers such as a
variable named after a plan are code, not references, and are left alone:
the word rules read whole words only.

Usage: check_wording.py [ROOT]      checks the git tree at ROOT (default: .)
       check_wording.py --self-test  proves each rule fires and stays quiet
"""
import codecs
import os
import re
import sys

import tree_check


def _term(encoded):
    return codecs.decode(encoded, "rot13")


DOCUMENT = _term("fcrpvsvpngvba")  # the document's name
SECTION = _term("Cneg")  # its numbered sections
SHORT = _term("fcrp")  # the document's short name in file names
FILES = (_term("cvrpr"), _term("bireivrj"))  # its file names' stems

LINE_RULES = [
    (re.compile(r"\b" + DOCUMENT + r"s?\b", re.IGNORECASE), "names the design document"),
    (re.compile(r"\b" + SECTION + r"s?\s+\d+(\.\d+)*\b"), "cites a numbered section of it"),
    (re.compile(r"\bthe " + SECTION + r"(?:'s|\s+says|\s+describes|\s+asks)\b"), "cites a section as a document"),
    (re.compile(r"\b" + FILES[0] + r"-\d\d\.md\b|\b" + FILES[1] + r"\.md\b"), "names a design document's file"),
]
PATH_RULE = re.compile(r"(^|[/_.-])" + SHORT + r"([/_.-]|$)", re.IGNORECASE)

# Files whose bytes are data, not words.
SKIPPED_SUFFIXES = (".png", ".bmp", ".jpg", ".gif", ".ico", ".bin", ".iqbin", ".wv", ".wvd",
                    ".siqd", ".xdat", ".ftr", ".pdf")
SKIPPED_PREFIXES = ("fuzz/corpus/",)


def findings_in_text(path, text):
    out = []
    for number, line in enumerate(text.splitlines(), 1):
        for rule, why in LINE_RULES:
            if rule.search(line):
                out.append(f"{path}:{number}: {why}: {line.strip()[:120]}")
    return out


def findings_in_path(path):
    return [f"{path}: file name refers to a design document"] if PATH_RULE.search(path) else []


def check_tree(root):
    paths = tree_check.tracked_paths(root)
    out = []
    for path in filter(None, paths):
        out += findings_in_path(path)
        if path.startswith(SKIPPED_PREFIXES) or path.endswith(SKIPPED_SUFFIXES):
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
    # {s}: a section, {d}: the document, {f}/{o}: its file stems, {h}: its short name.
    words = {"s": SECTION, "d": DOCUMENT, "f": FILES[0], "o": FILES[1], "h": SHORT}
    must_fire = [line.format(**words) for line in [
        "// see the {s}'s data model",
        "// {s} 3.108 OnKeyDown",
        "template <int {s}>  // {s} 0 / {s} 1",
        "// An FFT {d} is built once.",
        "// as {o}.md says",
        "// from {f}-03.md",
    ]]
    must_stay_quiet = [
        "FftSpecComplexFloat32* plan = nullptr;",
        "status = init(&plan, order);",
        "// part 0 runs on the calling thread",
        "// The real part of each element.",
        "// Spectrum window: RBW, span and ACPR read-outs.",
    ]
    failures = tree_check.line_rule_failures(findings_in_text, must_fire, must_stay_quiet)
    for path in [p.format(**words) for p in ["fft/setup/fft_{h}.h", "plots/plot_pers_{h}.cpp", "plots/{h}_window.h"]]:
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
