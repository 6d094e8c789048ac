#!/usr/bin/env python3
"""Fails when the tests stop mirroring the tree, or the product includes a test.

A reader looks for the tests of core/spectral/ in tests/core/spectral/, and
for the tests of app/main_window.cpp in tests/app/main_window/. This check
reads the tracked paths and lists each place that breaks that:

  - a folder below tests/ that is neither the path of a product folder
    (tests/core/spectral for core/spectral/) nor, inside the test folder of a
    product folder, named after a file or a per-class family of that folder
    (tests/app/main_window for app/main_window.cpp, tests/fft/drivers/transform
    for fft/drivers/transform_sse2.cpp ..., tests/tools/isa_audit for
    tools/isa_audit.py); tests/support (shared test code) and tests/fakes (the
    fake board) are the two folders of their own;
  - product code (any file outside tests/, bench/ and fuzz/) that includes a
    file of tests/;
  - a test file that includes a test helper in another style than
    "tests/support/..." or "tests/<folder>/..." (a bare "fixture.h", a
    "../x.h", a "support/x.h" or "fakes/x.h" through an include path).

Usage: check_test_tree.py [ROOT]      checks the git tree at ROOT (default: .)
       check_test_tree.py --self-test  proves each rule fires and stays quiet
"""
import os
import re
import subprocess
import sys
import tempfile

import tree_check

# Folders of tests/ that hold shared test code rather than tests of one place.
OWN_FOLDERS = ("tests/support", "tests/fakes")
# Folders whose code may include tests/ (they are test-side code themselves).
TEST_SIDE = ("tests/", "bench/", "fuzz/")
# The endings of a per-class family's files: transform_sse2.cpp, transform_body.inl.
FAMILY_ENDINGS = ("sse2", "sse3", "ssse3", "sse42", "avx", "avx2", "avx512mc", "avx512",
                  "body", "scalar", "vector")
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp", ".inl", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def stem(name):
    return name.split(".", 1)[0]


def folder_of(path):
    return path.rsplit("/", 1)[0] if "/" in path else ""


def product_layout(paths):
    """Product folders (outside tests/, bench/, fuzz/) and the stems of their files."""
    folders, stems = set(), {}
    for p in paths:
        if p.startswith(TEST_SIDE) or "/" not in p:
            continue
        d = folder_of(p)
        stems.setdefault(d, set()).add(stem(p.rsplit("/", 1)[1]))
        while d:
            folders.add(d)
            d = folder_of(d)
    return folders, stems


def names_a_file(name, file_stems):
    if name in file_stems:
        return True
    return any(f"{name}_{ending}" in file_stems for ending in FAMILY_ENDINGS)


def folder_findings(paths):
    folders, stems = product_layout(paths)
    test_folders = set()
    for p in paths:
        d = folder_of(p)
        while d.startswith("tests/"):
            test_folders.add(d)
            d = folder_of(d)
    out = []
    for d in sorted(test_folders):
        if any(d == own or d.startswith(own + "/") for own in OWN_FOLDERS):
            continue
        tested = d[len("tests/"):]
        if tested in folders:
            continue
        parent, name = folder_of(tested), tested.rsplit("/", 1)[-1]
        if parent in folders and names_a_file(name, stems.get(parent, set())):
            continue
        out.append(f"{d}/: names no product folder and no file of "
                   f"{parent + '/' if parent else 'the root'}: move it to tests/<product folder>/ "
                   f"or tests/<product folder>/<file name>/")
    return out


def include_findings(path, text):
    out = []
    in_tests = path.startswith("tests/")
    for number, line in enumerate(text.splitlines(), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        target = m.group(2)
        if not path.startswith(TEST_SIDE) and target.startswith("tests/"):
            out.append(f"{path}:{number}: product code includes a test file: {target}")
        elif in_tests and m.group(1) == '"' and (
                "/" not in target or target.startswith(("./", "../", "support/", "fakes/"))):
            out.append(f"{path}:{number}: test helper included as \"{target}\": "
                       f"write \"tests/<folder>/...\" or \"tests/support/...\"")
    return out


def tracked_paths(root):
    """The files git tracks; without git, every file outside build folders."""
    try:
        return [p for p in subprocess.check_output(
            ["git", "-C", root, "ls-files"], text=True, stderr=subprocess.DEVNULL).split("\n")
            if p and os.path.exists(os.path.join(root, p))]
    except (OSError, subprocess.CalledProcessError):
        out = []
        for top, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
            out += [os.path.relpath(os.path.join(top, f), root).replace(os.sep, "/") for f in files]
        return out


def check_tree(root):
    paths = tracked_paths(root)
    out = folder_findings(paths)
    for p in paths:
        if p.endswith(SOURCE_SUFFIXES):
            with open(os.path.join(root, p), encoding="utf-8", errors="replace") as f:
                out += include_findings(p, f.read())
    return out


def self_test():
    """A small tree with one example of each fault and of each good shape."""
    files = {
        "core/spectral/czt.cpp": '#include "core/spectral/czt.h"\n',
        "core/error.cpp": '#include "tests/support/errors.h"\n',
        "app/main_window.cpp": "",
        "fft/drivers/transform_avx2.cpp": "",
        "tools/isa_audit.py": "",
        "bench/support/b.h": '#include "tests/support/errors.h"\n',
        "tests/support/errors.h": '#include "helper.h"\n',
        "tests/fakes/boards/x.xml": "",
        "tests/core/spectral/czt_test.cpp":
            '#include "tests/support/errors.h"\n#include "tests/core/spectral/util.h"\n'
            '#include <gtest/gtest.h>\n',
        "tests/core/x_test.cpp": '#include "fixture.h"\n#include "support/errors.h"\n'
                                 '#include "../y.h"\n#include "fakes/fake_iiod.h"\n',
        "tests/app/main_window/t.cpp": "",
        "tests/fft/drivers/transform/t.cpp": "",
        "tests/tools/isa_audit/t.cpp": "",
        "tests/core/spectra/t.cpp": "",
        "tests/core/foundation/t.cpp": "",
        "tests/app/main/t.cpp": "",
        "tests/fft/drivers/transform_avx/t.cpp": "",
    }
    expected = [
        "tests/app/main/:",
        "tests/core/foundation/:",
        "tests/core/spectra/:",
        "tests/fft/drivers/transform_avx/:",
        "core/error.cpp:1: product code includes",
        'tests/core/x_test.cpp:1: test helper included as "fixture.h"',
        'tests/core/x_test.cpp:2: test helper included as "support/errors.h"',
        'tests/core/x_test.cpp:3: test helper included as "../y.h"',
        'tests/core/x_test.cpp:4: test helper included as "fakes/fake_iiod.h"',
        'tests/support/errors.h:1: test helper included as "helper.h"',
    ]
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        found = check_tree(root)
    failed = False
    for want in expected:
        if not any(f.startswith(want) for f in found):
            print(f"self-test: the check did not report {want}")
            failed = True
    for f in found:
        if not any(f.startswith(want) for want in expected):
            print(f"self-test: the check reported a good shape: {f}")
            failed = True
    if not failed:
        print(f"self-test: all {len(expected)} faults reported, the good shapes left alone")
    return 1 if failed else 0


def main(argv):
    return tree_check.run(argv, check_tree, self_test, "place(s) where the tests do not mirror the tree",
                          "the test folders mirror the tree; no product code includes tests/")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
