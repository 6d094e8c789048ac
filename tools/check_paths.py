#!/usr/bin/env python3
"""Fails where product code converts a std::filesystem path to or from wide text,
or opens a file by the UTF-8 form of a name held as wide text.

File names are bytes on Linux. libstdc++ converts a wide string to a path,
and a path to a wide string, through the "C" locale whatever the process
locale is, and throws ("Cannot convert character sequence") on any character
beyond ASCII: a save into a folder named "Imágenes" or "画像" would fail. The
program therefore builds a path from a name's bytes (lv::WideToFileName) and
shows a path through lv::FileNameToWide(path.string()). This check reads the
C++ files of every product folder (not tests/, bench/, fuzz/ or tools/) and
lists each line that:
  - asks a path for wide text: `.wstring()`, `.generic_wstring()`, `->wstring()`;
  - makes a path from wide text: `path(L"...")`, `path(std::wstring...)`,
    `path name(L"...")`, `path name{std::wstring...}`;
  - joins wide text onto a path: `/ L"..."`, `/ std::wstring(...)`.
Comments and the contents of string literals are not read.

Usage: check_paths.py [ROOT]      checks the git tree at ROOT (default: .)
       check_paths.py --self-test  proves each rule fires and stays quiet
"""
import os
import re
import sys

import tree_check

SOURCE_SUFFIXES = (".cpp", ".h", ".inl")
NOT_PRODUCT = ("tests/", "bench/", "fuzz/", "tools/", "build/")

WIDE = r'(?:L["\']|std::wstring\b|std::wstring_view\b)'
PATH = r'\b(?:std::filesystem::|std::experimental::filesystem::|fs::|filesystem::)?path'
# The UTF-8 form of a name held as wide text is not the name's bytes when
# they were not UTF-8 (lv::FileNameToWide keeps such bytes as U+DC80..U+DCFF).
UTF8 = r'(?:lv::)?WideToUtf8\s*\('
OPEN = (r'\b(?:fopen|open|opendir|stat|lstat|access|is_directory|is_regular_file|exists|remove|rename|'
        r'ifstream|ofstream|fstream|path)')
RULES = [
    (re.compile(r'(?:\.|->)\s*(?:generic_)?wstring\s*\(\s*\)'), "asks a path for wide text"),
    (re.compile(PATH + r'\s*[({]\s*' + WIDE), "makes a path from wide text"),
    (re.compile(PATH + r'\s+\w+\s*[({]\s*' + WIDE), "makes a path from wide text"),
    (re.compile(r'(?<![/*])/=?\s*' + WIDE), "joins wide text onto a path"),
    (re.compile(OPEN + r'(?:\s+\w+)?\s*[({]\s*' + UTF8), "opens the UTF-8 form of a wide name"),
    (re.compile(r'\bstd::string\s+\w*(?:path|file|dir|folder)\w*\s*=\s*' + UTF8, re.IGNORECASE),
     "keeps the UTF-8 form of a wide name as a file's name"),
    (re.compile(r'\bUtf8ToWide\s*\([^;]*(?:current_path|temp_directory_path|(?:\.|->)\s*(?:generic_)?string\s*\(\s*\))'),
     "reads a path's bytes as UTF-8"),
]

STRING = re.compile(r'(?:\bL|\bu8|\bu|\bU)?"(?:\\.|[^"\\])*"')
CHAR = re.compile(r"(?:\bL|\bu8|\bu|\bU)?'(?:\\.|[^'\\])'")


def code_of(line, in_block):
    """The line with comments and literal contents blanked (the prefix and
    quotes stay, so `L"` still shows a wide literal); whether a block comment
    is still open at its end."""
    out = []
    i = 0
    while i < len(line):
        if in_block:
            end = line.find("*/", i)
            if end < 0:
                return "".join(out), True
            i = end + 2
            in_block = False
            continue
        m = STRING.match(line, i) or CHAR.match(line, i)
        if m and (m.start() == 0 or not (line[m.start() - 1].isalnum() or line[m.start() - 1] == "_")
                  or m.group(0)[0] in "LuU"):
            text = m.group(0)
            quote = text.index(text[-1])
            out.append(text[:quote + 1] + text[-1])
            i = m.end()
            continue
        if line.startswith("//", i):
            break
        if line.startswith("/*", i):
            in_block = True
            i += 2
            continue
        out.append(line[i])
        i += 1
    return "".join(out), in_block


def findings_in_text(path, text):
    out = []
    in_block = False
    for number, line in enumerate(text.splitlines(), 1):
        code, in_block = code_of(line, in_block)
        for rule, why in RULES:
            if rule.search(code):
                out.append(f"{path}:{number}: {why}: {line.strip()[:120]}")
                break
    return out


def product_sources(root):
    return [p for p in tree_check.tracked_paths(root)
            if p.endswith(SOURCE_SUFFIXES) and not p.startswith(NOT_PRODUCT)]


def check_tree(root):
    out = []
    for path in product_sources(root):
        full = os.path.join(root, path)
        if not os.path.isfile(full):
            continue
        with open(full, "rb") as f:
            out += findings_in_text(path, f.read().decode("utf-8", errors="replace"))
    return out


def self_test():
    must_fire = [
        "const std::wstring name = where.wstring();",
        "return std::filesystem::path(name).filename().wstring() + L\" exists\";",
        "text = entry->path().generic_wstring();",
        "const std::filesystem::path p(L\"/tmp/x\");",
        "std::filesystem::path folder{std::wstring(name)};",
        "return fs::path(std::wstring(L\"a\"));",
        "o.initialPath = (folder / L\"IQ data.iqbin\").string();",
        "const auto p = dir / std::wstring(name);",
        "p /= L\"Baseband\";",
        "FILE* f = std::fopen(lv::WideToUtf8(name).c_str(), \"rb\");",
        "if (std::filesystem::is_directory(lv::WideToUtf8(dir_), ec)) {",
        "std::ofstream out(WideToUtf8(fileName));",
        "const std::string path = lv::WideToUtf8(fileName);",
        "std::string outputFile = WideToUtf8(name);",
        "workingDir_ = lv::Utf8ToWide(std::filesystem::current_path(ec).string());",
        "return Utf8ToWide(entry->path().string());",
    ]
    must_stay_quiet = [
        "const std::wstring name = lv::FileNameToWide(path.string());",
        "std::wstring text = L\"a/b\" + other;",
        "const double half = total / 2.0;",
        "// where.wstring() throws beyond ASCII",
        "const char* hint = \"call path.wstring() never\";",
        "x = a / b; /* path(L\"x\") */",
        "std::wstring s = std::wstring(L\"x\");",
        "const std::filesystem::path p(*bytes);",
        "const QString q = QString::fromStdWString(text);",
        "return q.toStdWString();",
        "const std::string shown = lv::WideToUtf8(name);",
        "return lv::Utf8ToWide(bytes);",
        "workingDir_ = lv::FileNameToWide(std::filesystem::current_path(ec).string());",
        "const std::string name = lv::WideToUtf8(lv::FileNameToWide(path.string()));",
        "FILE* f = bytes ? std::fopen(bytes->c_str(), \"rb\") : nullptr;",
        "throw new CQError(lv::FormatC(\"%s\", lv::WideToUtf8(file).c_str()));",
    ]
    failures = tree_check.line_rule_failures(findings_in_text, must_fire, must_stay_quiet)
    if findings_in_text("x.cpp", "/* a block\n p.wstring() \n*/ int x = 0;"):
        failures.append("caught inside a block comment")
    for f in failures:
        print(f)
    return 1 if failures else 0


def main(argv):
    return tree_check.run(argv, check_tree, self_test,
                          "place(s) convert a path to or from wide text; build paths from a name's bytes "
                          "(lv::WideToFileName) and show them through lv::FileNameToWide(path.string()).")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
