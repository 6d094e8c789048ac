"""The command line shared by the tree checks (check_wording.py,
check_test_tree.py, check_layering.py, check_paths.py): `SCRIPT [ROOT]`
checks the tree at ROOT (default: the current folder) and lists each
finding; `SCRIPT --self-test` proves the check's rules on made-up input.
Exit status 1 on any finding. Also the tracked files of a tree and the
self-test of line rules, which more than one check uses."""
import os
import subprocess


def run(argv, check_tree, self_test, found_text, clean_text=None):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root = argv[1] if len(argv) > 1 else "."
    found = check_tree(root)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} {found_text}")
        return 1
    if clean_text:
        print(clean_text)
    return 0


def tracked_paths(root):
    """The files git tracks below root; without git, every file outside .git and build folders."""
    try:
        return subprocess.check_output(["git", "-C", root, "ls-files"], text=True,
                                       stderr=subprocess.DEVNULL).split("\n")
    except (OSError, subprocess.CalledProcessError):
        paths = []
        for folder, subfolders, names in os.walk(root):
            subfolders[:] = [d for d in subfolders if d not in (".git", "build")]
            paths += [os.path.relpath(os.path.join(folder, n), root) for n in names]
        return paths


def line_rule_failures(findings_in_text, must_fire, must_stay_quiet):
    """A self-test's failures: each line that no rule catches though one
    should, and each line a rule catches by mistake."""
    failures = []
    for line in must_fire:
        if not findings_in_text("x.cpp", line):
            failures.append(f"not caught: {line}")
    for line in must_stay_quiet:
        if findings_in_text("x.cpp", line):
            failures.append(f"caught by mistake: {line}")
    return failures
