#!/usr/bin/env python3
"""Checks that a target's .cpp files can share a unity file.

    python3 tests/check_unity.py LIST

LIST (CMake writes it) has one line per source of a unity-built target:
"TARGET<tab>FILE<tab>ALONE", ALONE being 1 for a file compiled by itself.
Files that share a unit see each other's file-local names and macros, and a
same-named function of another file can then be called instead of one's own
without a word from the compiler. A file that shares a unit fails when
  - it gives a name internal linkage (an anonymous namespace, `static` at
    namespace scope) that another file of its target also defines;
  - it defines a macro that it does not #undef again;
  - it opens a namespace with a using-directive at namespace scope, other
    than the engine's and the framework's in the tests.
Every failure is printed as file:line: problem.
"""

import collections
import os
import re
import sys

# Printer hooks the test framework finds by argument type: each takes a type
# of its own file, so another file's cannot be chosen.
SHARED_NAMES = {"PrintTo", "operator<<", "operator==", "operator!="}
# Directives the test files open; a name they bring into a later file of the
# unit clashes with that file's own (an error), since no test file defines
# the engine's or the framework's names again (the check above).
TEST_DIRECTIVES = {"engine", "Brastel"}

TOKEN = re.compile(
    r'R"([^(\s]*)\((?:.|\n)*?\)\1"'  # raw string
    r'|"(?:\\.|[^"\\\n])*"'  # string
    r"|'(?:\\.|[^'\\\n])*'"  # character
    r"|//[^\n]*|/\*(?:.|\n)*?\*/"  # comments
    r"|^[ \t]*#(?:\\\n|[^\n])*"  # preprocessor line
    r"|[A-Za-z_]\w*|::|->|\d[\w.']*|\S",
    re.M,
)
KEYWORDS = {"const", "constexpr", "static", "inline", "noexcept", "override", "final", "volatile", "mutable",
            "unsigned", "signed", "struct", "class", "enum", "union", "typename", "template", "extern",
            "thread_local", "consteval", "constinit", "auto", "void", "int", "float", "double", "bool", "char",
            "long", "short", "return", "using", "namespace", "decltype", "requires", "operator", "alignas",
            "static_assert"}


def tokens(text):
    line = 1
    pos = 0
    for m in TOKEN.finditer(text):
        line += text.count("\n", pos, m.start())
        pos = m.start()
        yield m.group(0), line


def declared_name(stmt):
    """Name a namespace-scope statement (tokens up to `;` or `{`) declares."""
    words = [t for t, _ in stmt]
    if words[:1] == ["template"]:
        # Past the parameter list.
        depth = 0
        for i, w in enumerate(words):
            depth += (w == "<") - (w == ">")
            if w == ">" and depth == 0:
                words = words[i + 1:]
                break
    # Macro calls (tests, benchmarks, class tables) and namespace aliases,
    # which name the same namespace or fail to compile.
    if not words or re.match(r"[A-Z][A-Z0-9_]*$", words[0]) or words[0] == "namespace":
        return None
    for kw in ("struct", "class", "enum", "union"):
        if kw in words and "(" not in words[: words.index(kw)]:
            rest = [w for w in words[words.index(kw) + 1:] if w not in ("class", "struct", "final")]
            return rest[0] if rest and re.match(r"[A-Za-z_]", rest[0]) else None
    if words[0] == "using":
        return words[1] if len(words) > 2 and words[2] == "=" else None
    if "operator" in words:
        i = words.index("operator")
        return "operator" + (words[i + 1] if i + 1 < len(words) else "")
    depth = 0
    for i, w in enumerate(words):
        if w in "<":
            depth += 1
        elif w == ">":
            depth -= 1
        elif depth == 0 and w in ("(", "=", "[", "{") and i > 0:
            name = words[i - 1]
            return name if re.match(r"[A-Za-z_]\w*$", name) and name not in KEYWORDS else None
    name = words[-1]
    return name if re.match(r"[A-Za-z_]\w*$", name) and name not in KEYWORDS else None


def scan(path):
    """File-local names (name -> line), macros left defined and using-directives."""
    text = open(path, encoding="utf-8").read()
    local = {}
    macros = {}
    directives = []
    stack = []  # "anon", "ns", "block" or "init" for every open brace
    stmt = []
    parens = 0  # open parentheses of the statement at namespace scope
    pending_ns = None  # "anon" or "ns" when the statement is a namespace head
    for tok, line in tokens(text):
        if tok.startswith("//") or tok.startswith("/*"):
            continue
        if tok.lstrip().startswith("#"):
            d = re.match(r"\s*#\s*(define|undef)\s+(\w+)", tok)
            if d and d.group(1) == "define":
                macros[d.group(2)] = line
            elif d:
                macros.pop(d.group(2), None)
            continue
        at_namespace_scope = all(k not in ("block", "init") for k in stack)
        if tok == "{" and (at_namespace_scope and parens > 0 or stack[-1:] == ["init"]):
            # Inside a call's arguments (a macro's table of cases): a value's
            # braces or a lambda's body, and the statement goes on after it.
            stack.append("init")
            continue
        if tok == "{":
            if at_namespace_scope:
                words = [t for t, _ in stmt]
                if words and words[0] == "namespace" or words[:2] == ["inline", "namespace"]:
                    named = [w for w in words if w not in ("inline", "namespace")]
                    stack.append("ns" if named else "anon")
                    stmt = []
                    continue
                if words[:2] == ["extern", '"C"'] or words[:2] == ["extern", '"C++"']:
                    stack.append("ns")
                    stmt = []
                    continue
                record(stmt, stack, local)
            stack.append("block")
            stmt = []
            continue
        if tok == "}":
            if stack and stack.pop() == "init":
                continue
            stmt = []
            parens = 0
            continue
        if tok == ";":
            if at_namespace_scope:
                words = [t for t, _ in stmt]
                if words[:2] == ["using", "namespace"]:
                    directives.append(("".join(words[2:]), stmt[0][1]))
                else:
                    record(stmt, stack, local)
                stmt = []
                parens = 0
            continue
        if at_namespace_scope:
            stmt.append((tok, line))
            parens += (tok == "(") - (tok == ")")
    return local, macros, directives


def record(stmt, stack, local):
    if not stmt:
        return
    words = [t for t, _ in stmt]
    internal = "anon" in stack or "static" in words[:3]
    if not internal or words[0] == "extern":
        return
    name = declared_name(stmt)
    if name and name not in local:
        local[name] = stmt[0][1]


def main(argv):
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    targets = collections.defaultdict(list)
    for row in open(argv[0], encoding="utf-8"):
        target, path, alone = row.rstrip("\n").split("\t")
        if path.endswith(".cpp") and alone != "1":
            targets[target].append(path)
    failures = []
    for target, files in sorted(targets.items()):
        owners = collections.defaultdict(list)
        is_test = target in ("crush_tests", "crush_bench")
        for path in sorted(set(files)):
            local, macros, directives = scan(path)
            for name, line in local.items():
                owners[name].append((path, line))
            for name, line in macros.items():
                failures.append(f"{path}:{line}: defines {name} for the files after it in its unit "
                                f"(#undef it, or compile the file alone)")
            for ns, line in directives:
                if not (is_test and ns in TEST_DIRECTIVES):
                    failures.append(f"{path}:{line}: 'using namespace {ns}' reaches the files after it in "
                                    f"its unit (put it in a function or a namespace of the file's own, or "
                                    f"compile the file alone)")
        for name, places in sorted(owners.items()):
            if len(places) > 1 and name not in SHARED_NAMES:
                others = ", ".join(os.path.basename(p) for p, _ in places[1:])
                for path, line in places[:1]:
                    failures.append(f"{path}:{line}: file-local '{name}' is defined in {others} too "
                                    f"(target {target}): give each its own name")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
