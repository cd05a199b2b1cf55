#!/usr/bin/env python3
"""The README and docs/ against the tree they describe.

    docs_test.py --source SOURCE_DIR --build BUILD_DIR

Every code block or table that an HTML comment `<!-- check: KIND ... -->` marks is run in a short
form (see docs/testing.md). In the marked commands a first folder named build... stands for
BUILD_DIR, any other relative path for SOURCE_DIR. Every relative link must lead to a file, and
the README keeps to its size. Prints each failure and ends with status 1 when there is one.
"""

import argparse
import configparser
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys

MARK = re.compile(r"^\s*<!--\s*check:\s*([\w-]+)\s*(.*?)\s*-->\s*$")
FENCE = re.compile(r"^(\s*)```")
LINK = re.compile(r"\]\(([^)#\s]+)")
CODE_SUFFIXES = (".cpp", ".h", ".py", ".sh")
README_MAX_BYTES = 15000
README_MAX_LINE = 120
README_MAX_PARAGRAPH = 1200
RUN_SECONDS = 30


class Tree:
    def __init__(self, source, build):
        self.source = source
        self.build = build
        self._code = None

    def path(self, text):
        """A path as the docs write it, in this tree."""
        first, _, rest = text.partition("/")
        if first.startswith("build"):
            return os.path.join(self.build, rest)
        return os.path.join(self.source, text)

    def code_literals(self):
        """Every double-quoted text of the suite's own code."""
        if self._code is None:
            texts = set()
            for top in os.listdir(self.source):
                if top.startswith((".", "build")):
                    continue
                for folder, _, files in os.walk(os.path.join(self.source, top)):
                    for name in files:
                        if name.endswith(CODE_SUFFIXES):
                            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                                texts.update(re.findall(r'"([^"\\\n]*)"', f.read()))
            self._code = texts
        return self._code

    def read_by_code(self, key):
        """Whether the code names the key: as a text of its own, or as the stem of numbered keys
        (Server1, Server2: "Server")."""
        texts = self.code_literals()
        return key in texts or (key.rstrip("0123456789") != key and key.rstrip("0123456789") in texts)


def blocks(path):
    """The marked blocks of a Markdown file: (line number, kind, argument, block lines)."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    found = []
    i = 0
    while i < len(lines):
        mark = MARK.match(lines[i])
        i += 1
        if not mark:
            continue
        at = i
        while i < len(lines) and not lines[i].strip():
            i += 1
        body = []
        fence = FENCE.match(lines[i]) if i < len(lines) else None
        if fence:
            i += 1
            while i < len(lines) and not FENCE.match(lines[i]):
                body.append(lines[i][len(fence.group(1)):])
                i += 1
        else:
            while i < len(lines) and lines[i].startswith("|"):
                body.append(lines[i])
                i += 1
        found.append((at, mark.group(1), mark.group(2), [b for b in body if b.strip()]))
    return found


def quoted(argument):
    words = shlex.split(argument)
    return words[0] if words else ""


def check_run(tree, lines):
    """Each command's program or script is there; a script parses, a cmake target and a ctest
    label or name are known to the tree."""
    faults = []
    for line in lines:
        words = shlex.split(line)
        while words and re.match(r"^[A-Z_]+=", words[0]):
            words.pop(0)
        program, args = words[0], words[1:]
        if program == "sh":
            script = tree.path(args[0])
            if not os.path.isfile(script):
                faults.append("%s: no script %s" % (line, args[0]))
            elif subprocess.run(["sh", "-n", script], capture_output=True).returncode != 0:
                faults.append("%s: the script does not parse" % line)
        elif "/" in program:
            path = tree.path(program)
            if not os.path.exists(path) and not ninja_knows(tree, os.path.relpath(path, tree.build)):
                faults.append("%s: %s is not there and not made by the build" % (line, program))
        elif shutil.which(program) is None:
            faults.append("%s: %s is not on the PATH" % (line, program))
        elif program == "cmake" and "--target" in args:
            target = args[args.index("--target") + 1]
            if not ninja_knows(tree, target):
                faults.append("%s: the build knows no target %s" % (line, target))
        elif program == "ctest":
            asked = [a for a in args if a in ("-L", "-R")]
            if asked:
                index = args.index(asked[0])
                listed = subprocess.run(["ctest", "--test-dir", tree.build, "-N", asked[0], args[index + 1]],
                                        capture_output=True, text=True).stdout
                count = re.search(r"Total Tests: (\d+)", listed)
                if not count or int(count.group(1)) == 0:
                    faults.append("%s: no test of %s %s" % (line, asked[0], args[index + 1]))
    return faults


def ninja_knows(tree, output):
    return subprocess.run(["ninja", "-C", tree.build, "-t", "query", output], capture_output=True).returncode == 0


def check_says(tree, lines, text):
    """The block's first command, run, prints the text."""
    words = shlex.split(lines[0])
    command = [tree.path(words[0])] + words[1:]
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", ASAN_OPTIONS="detect_leaks=0")
    try:
        run = subprocess.run(command, capture_output=True, timeout=RUN_SECONDS, env=env, cwd=tree.build)
    except subprocess.TimeoutExpired:
        return ["%s: still running after %d s" % (lines[0], RUN_SECONDS)]
    said = (run.stdout + run.stderr).decode("utf-8", errors="replace")
    return [] if text in said else ["%s does not say %r; it said: %s" % (lines[0], text, said.strip()[:300])]


def check_holds(tree, lines, text):
    """Each program holds the message it shows in a box (a GUI program started without its
    argument prints nothing)."""
    faults = []
    for line in lines:
        program = tree.path(shlex.split(line)[0])
        if not os.path.isfile(program):
            faults.append("%s: no program" % line)
            continue
        with open(program, "rb") as f:
            data = f.read()
        if text.encode("utf-16-le") not in data and text.encode("utf-8") not in data:
            faults.append("%s holds no %r" % (line, text))
    return faults


def ini_entries(lines):
    parser = configparser.ConfigParser(interpolation=None, delimiters=("=",))
    parser.optionxform = str
    parser.read_string("\n".join(lines))
    return parser


def check_ini(tree, lines, file_name):
    """The block's sections, keys and values are those of the install tree's file."""
    path = tree.path(file_name)
    if not os.path.isfile(path):
        return ["no file %s" % file_name]
    shown = ini_entries(lines)
    actual = configparser.ConfigParser(interpolation=None, delimiters=("=",), comment_prefixes=(";", "#"))
    actual.optionxform = str
    actual.read(path, encoding="utf-8")
    faults = []
    for section in shown.sections():
        for key, value in shown.items(section):
            if not actual.has_option(section, key):
                faults.append("%s has no [%s] %s" % (file_name, section, key))
            elif actual.get(section, key) != value:
                faults.append("%s: [%s] %s is %r, the docs say %r" % (file_name, section, key, actual.get(section, key), value))
    return faults


def check_keys(tree, lines):
    """Each section and key of the block is read by the code."""
    shown = ini_entries(lines)
    faults = [s for s in shown.sections() if not tree.read_by_code(s)]
    faults += ["%s %s" % (s, k) for s in shown.sections() for k, _ in shown.items(s) if not tree.read_by_code(k)]
    return ["the code reads no " + f for f in faults]


def check_settings(tree, lines):
    """Each row's file is shipped or named by the code, and its sections and keys are read by the
    code."""
    header = [c.strip() for c in lines[0].strip("|").split("|")]
    column = {name: header.index(name) for name in ("file", "section", "key")}
    faults = []
    for row in lines[2:]:
        cells = [c.strip() for c in row.strip().strip("|").split("|")]
        file_name = cells[column["file"]]
        if not os.path.exists(tree.path("build/out/" + file_name)) and not tree.read_by_code(os.path.basename(file_name)):
            faults.append("%s is neither shipped nor named by the code" % file_name)
        for cell in (cells[column["section"]], cells[column["key"]]):
            for name in (n.strip() for n in cell.split(",")):
                if name and name != "..." and not tree.read_by_code(name):
                    faults.append("the code reads no %s (%s)" % (name, file_name))
    return faults


def check_road_script(tree, lines):
    """The block is the script the road test types into the editor, compiles, back-tests and runs
    in the terminal."""
    for folder in ("tools/road", "tools/market"):
        sys.path.insert(0, os.path.join(tree.source, folder))
    import editor_steps
    typed = [line.strip() for line in editor_steps.SCRIPT]
    shown = [line.strip() for line in lines]
    return [] if shown == typed else ["the script is not the road's: %s" % "; ".join(typed)]


def check_paths(tree, lines):
    return ["no %s" % line.strip() for line in lines if not os.path.exists(tree.path(line.strip()))]


def check_links(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    folder = os.path.dirname(path)
    return ["link to %s leads nowhere" % target for target in LINK.findall(text)
            if "://" not in target and not os.path.exists(os.path.join(folder, target))]


def check_readme_size(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    faults = []
    if len(text.encode("utf-8")) >= README_MAX_BYTES:
        faults.append("%d bytes, at least %d" % (len(text.encode("utf-8")), README_MAX_BYTES))
    faults += ["line %d has %d characters" % (n, len(line)) for n, line in enumerate(text.split("\n"), 1)
               if len(line) > README_MAX_LINE]
    faults += ["a paragraph of %d characters: %s..." % (len(p), p[:40]) for p in text.split("\n\n")
               if len(p) > README_MAX_PARAGRAPH]
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    tree = Tree(os.path.abspath(args.source), os.path.abspath(args.build))
    files = [os.path.join(tree.source, "README.md")] + sorted(glob.glob(os.path.join(tree.source, "docs", "*.md")))
    checks = {
        "run": lambda lines, arg: check_run(tree, lines),
        "says": lambda lines, arg: check_says(tree, lines, quoted(arg)),
        "holds": lambda lines, arg: check_holds(tree, lines, quoted(arg)),
        "ini": lambda lines, arg: check_ini(tree, lines, arg),
        "keys": lambda lines, arg: check_keys(tree, lines),
        "settings": lambda lines, arg: check_settings(tree, lines),
        "paths": lambda lines, arg: check_paths(tree, lines),
        "road-script": lambda lines, arg: check_road_script(tree, lines),
    }
    faults = []
    marked = 0
    for path in files:
        name = os.path.relpath(path, tree.source)
        faults += ["%s: %s" % (name, f) for f in check_links(path)]
        for line, kind, argument, body in blocks(path):
            marked += 1
            if kind not in checks:
                faults.append("%s:%d: no check %r" % (name, line, kind))
            elif not body:
                faults.append("%s:%d: the check %s marks no block" % (name, line, kind))
            else:
                faults += ["%s:%d: %s" % (name, line, f) for f in checks[kind](body, argument)]
    faults += ["README.md: " + f for f in check_readme_size(files[0])]
    if marked == 0:
        faults.append("no marked block in %s" % ", ".join(files))
    for fault in faults:
        print(fault)
    print("docs test: %d marked blocks in %d files, %d faults" % (marked, len(files), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
