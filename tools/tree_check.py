"""The command line shared by the tree checks (check_wording.py,
check_test_tree.py, check_layering.py, check_paths.py): `SCRIPT [ROOT]` checks the tree at ROOT (default: the
current folder) and lists each finding; `SCRIPT --self-test` proves the
check's rules on made-up input. Exit status 1 on any finding."""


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
