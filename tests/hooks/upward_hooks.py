#!/usr/bin/env python3
"""Lists the registration hooks by which a lower engine folder reaches a
higher one, read from the code, and compares them with the map's table.

A hook is a setter a folder declares (a free function or a static member,
named set..., Set..., appSet..., ISSet..., Register... or app...Callback, whose parameters
take code: a function pointer, a std::function, a function type named by an
alias, or a pointer or reference to an interface, a class with a pure
virtual function; or a member template named Register..., whose type
arguments are the code) and a folder later in the build's order calls, or
an assignable function slot (a global of a function type) a later folder
assigns. Each is named with the file that fills it in.

  upward_hooks.py --root DIR [--folders A,B,C] [--map FILE]

The folders, lowest first, are those of STORYBOOK_FOLDERS in the root's
CMakeLists.txt unless --folders names them.

Without --map it prints what it found. With --map it reads the table under
"## Upward hooks" of the file: every hook found must have a row whose first
column names it and whose "registered by" column names the file that fills
it in; every row whose first column names a setter must be a hook found.
It prints each difference and exits 1 when there is one.
"""
import argparse
import os
import re
import sys

SETTER = re.compile(r"^(?:app|IS)?(?:[Ss]et|Register)[A-Z]\w*$|^app\w+Callback$")
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".inl", ".inc")


def strip(text):
    """The text without comments and string or character literals (each
    replaced by a space, so that lines keep their numbers)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == '"' or c == "'":
            if c == '"' and i > 0 and text[i - 1] == "R":
                m = re.match(r'R"([^(\s]*)\(', text[i - 1:])
                if m:
                    end = text.find(")" + m.group(1) + '"', i)
                    end = n if end < 0 else end + len(m.group(1)) + 2
                    out.append('""' + "\n" * text.count("\n", i, end))
                    i = end
                    continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def files_of(root, folder):
    top = os.path.join(root, folder)
    for base, dirs, names in os.walk(top):
        dirs.sort()
        for name in sorted(names):
            if name.endswith(SOURCE_EXT):
                path = os.path.join(base, name)
                yield os.path.relpath(path, root), path


def balanced(text, start, open_c="(", close_c=")"):
    """The index after the bracket that closes the one at start."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == open_c:
            depth += 1
        elif text[i] == close_c:
            depth -= 1
            if depth == 0:
                return i + 1
    return len(text)


def scopes(text):
    """For each offset, whether it lies directly in a class body, as a list of
    (start, end, is_class) brace spans."""
    spans = []
    stack = []
    for m in re.finditer(r"[{}]", text):
        if m.group() == "{":
            head = text[max(0, m.start() - 300):m.start()]
            head = head[max(head.rfind(";"), head.rfind("}"), head.rfind("{")) + 1:]
            is_class = bool(re.search(r"\b(class|struct|union)\b[^()]*$", head)) and "enum" not in head
            stack.append((m.start(), is_class))
        elif stack:
            start, is_class = stack.pop()
            spans.append((start, m.end(), is_class))
    return spans


def innermost(spans, pos):
    best = None
    for start, end, is_class in spans:
        if start < pos < end and (best is None or start > best[0]):
            best = (start, is_class)
    return best


class Code:
    def __init__(self, root, folders):
        self.root = root
        self.folders = folders
        self.text = {}
        for folder in folders:
            for rel, path in files_of(root, folder):
                with open(path, encoding="utf-8", errors="replace") as f:
                    self.text[rel] = strip(f.read())
        self.interfaces = set()
        self.function_types = set()
        for text in self.text.values():
            for m in re.finditer(r"\b(?:class|struct)\s+(?:\w+\s+)*?(\w+)\s*(?:final\s*)?(?::[^{;]*)?\{", text):
                body_end = balanced(text, m.end() - 1, "{", "}")
                if re.search(r"\)\s*(?:const\s*)?(?:noexcept\s*)?=\s*0\s*;", text[m.end():body_end]):
                    self.interfaces.add(m.group(1))
            for m in re.finditer(r"\busing\s+(\w+)\s*=\s*([^;]*);", text):
                if self.code_type(m.group(2)):
                    self.function_types.add(m.group(1))
            for m in re.finditer(r"\btypedef\s+([^;]*);", text):
                decl = m.group(1)
                fp = re.search(r"\(\s*\*\s*(\w+)\s*\)\s*\(", decl)
                if fp:
                    self.function_types.add(fp.group(1))
                else:
                    words = re.findall(r"\w+", decl)
                    if words and self.code_type(decl[: decl.rfind(words[-1])]):
                        self.function_types.add(words[-1])

    def folder_of(self, rel):
        return rel.split("/", 1)[0]

    def code_type(self, params):
        if re.search(r"\(\s*\*", params) or "std::function" in params:
            return True
        if re.search(r"\w\s*\(.*\)\s*$", params.strip()) and "(" in params:
            # a plain function type, as in using F = void(int)
            if re.match(r"^[\w:<>\s\*&,]+\([^()]*\)$", params.strip()):
                return True
        for word in re.findall(r"\b(\w+)\b\s*[\*&]", params):
            if word in self.interfaces:
                return True
        for word in re.findall(r"\b(\w+)\b", params):
            if word in self.function_types:
                return True
        return False

    def declarations(self):
        """(name, qualifier, folder, file) of each hook slot declared."""
        found = {}
        for rel, text in self.text.items():
            if not rel.endswith((".h", ".hpp", ".inl", ".inc")):
                continue
            spans = scopes(text)
            for m in re.finditer(r"\b(\w+)\s*\(", text):
                name = m.group(1)
                if not SETTER.match(name):
                    continue
                before = text[max(0, m.start() - 200):m.start()]
                stmt = before[max(before.rfind(";"), before.rfind("{"), before.rfind("}"), before.rfind(":") if before.rstrip().endswith(":") else -1) + 1:]
                if re.search(r"(->|\.|::)\s*$", before) or not re.search(r"\w[\w:<>,\s\*&]*\s$", stmt + " "):
                    continue
                if re.search(r"\b(return|new|if|while|for)\b", stmt):
                    continue
                if not re.search(r"\b(void|bool|int|auto|static|inline|[A-Z]\w*)\b", stmt):
                    continue
                close = balanced(text, m.end() - 1)
                params = text[m.end():close - 1]
                after = text[close:close + 40]
                if not re.match(r"\s*(const\s*)?(noexcept\s*)?(override\s*)?(\{|;|=)", after):
                    continue
                scope = innermost(spans, m.start())
                template = re.search(r"template\s*<[^;{}]*>\s*[\w:\s\*&<>]*$", before)
                if scope and scope[1]:
                    if not re.search(r"\bstatic\b", stmt) and not (template and name.startswith("Register")):
                        continue
                    owner = self.owner(text, scope[0])
                else:
                    owner = self.namespace(text, spans, m.start())
                if template and name.startswith("Register"):
                    pass
                elif not self.code_type(params):
                    continue
                key = (owner, name)
                found.setdefault(key, (self.folder_of(rel), rel, bool(scope and scope[1])))
            for m in re.finditer(r"\b(?:inline|extern)\s+(?:[\w:]+\s+)*?(\w+)\s+(\w+)\s*(?:=[^;]*)?;", text):
                if m.group(1) in self.function_types:
                    scope = innermost(spans, m.start())
                    owner = self.namespace(text, spans, m.start())
                    found.setdefault((owner, m.group(2)), (self.folder_of(rel), rel, "slot"))
        return found

    def owner(self, text, brace):
        head = text[max(0, brace - 300):brace]
        m = re.findall(r"\b(?:class|struct)\s+(?:\w+\s+)*?(\w+)\s*(?:final\s*)?(?::[^{;]*)?$", head)
        return m[-1] if m else ""

    def namespace(self, text, spans, pos):
        names = []
        for start, end, is_class in sorted(spans):
            if start < pos < end and not is_class:
                head = text[max(0, start - 100):start]
                m = re.search(r"\bnamespace\s+([\w:]+)\s*$", head)
                if m:
                    names.append(m.group(1))
        return "::".join(names)

    def uses(self, decls):
        """(qualified name, declaring folder, declaring file, calling file)."""
        order = {f: i for i, f in enumerate(self.folders)}
        by_name = {}
        for (owner, name), (folder, rel, kind) in decls.items():
            by_name.setdefault(name, []).append((owner, folder, rel, kind))
        out = set()
        for rel, text in self.text.items():
            here = order[self.folder_of(rel)]
            for name, decl in by_name.items():
                for owner, folder, drel, kind in decl:
                    if order[folder] >= here:
                        continue
                    if kind == "slot":
                        pat = r"(?<![\w.>])(?:[\w]+::)*%s\s*=(?!=)" % name
                    elif kind:
                        pat = r"\b%s\s*::\s*%s\s*(<[^;]*?>)?\s*\(" % (owner, name)
                        if name.startswith("Register"):
                            pat = r"(?:\b%s\s*::|[\w)\]]\s*(?:\.|->))\s*%s\s*<" % (owner, name)
                    else:
                        pat = r"(?<![\w.>:])(?:(?:%s)\s*::\s*)?%s\s*\(" % (owner.replace("::", r"\s*::\s*") if owner else "(?!x)x", name)
                    if re.search(pat, text):
                        qual = (owner + "::" if owner else "") + name
                        out.add((qual, folder, drel, rel))
        return sorted(out)


def table_rows(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    rows = []
    inside = False
    for number, line in enumerate(lines, 1):
        if line.startswith("## "):
            inside = line.strip() == "## Upward hooks"
            continue
        if inside and line.startswith("|") and not re.match(r"^\|[\s\-|]+\|$", line):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) >= 3 and not cells[0].startswith("lower side"):
                rows.append((number, cells))
    return rows


def names_in(cell):
    """The names a cell gives in backticks (paths left out)."""
    return [tok for tok in re.findall(r"`([^`]+)`", cell) if re.fullmatch(r"[\w:*]+", tok)]


def matches(pattern, qual):
    """Whether a name of the table (maybe qualified, maybe with a * for any
    part of a word) names the hook qual."""
    rx = re.escape(pattern).replace(r"\*", r"\w*")
    return re.fullmatch(r"(?:\w+::)*" + rx, qual) is not None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--folders")
    p.add_argument("--map")
    a = p.parse_args()
    if a.folders:
        folders = a.folders.split(",")
    else:
        with open(os.path.join(a.root, "CMakeLists.txt"), encoding="utf-8") as f:
            m = re.search(r"set\(STORYBOOK_FOLDERS\s([^)]*)\)", f.read())
        folders = m.group(1).split() if m else []
    code = Code(a.root, folders)
    hooks = code.uses(code.declarations())
    if not a.map:
        for qual, folder, drel, caller in hooks:
            print("%s (%s) filled by %s" % (qual, drel, caller))
        return 0
    rows = table_rows(a.map)
    if not rows:
        print("%s: no table under \"## Upward hooks\"" % a.map)
        return 1
    faults = []
    used_rows = set()
    for qual, folder, drel, caller in hooks:
        row = [r for r in rows if any(matches(n, qual) for n in names_in(r[1][0]))]
        if not row:
            faults.append("%s (declared in %s, filled by %s) has no row" % (qual, drel, caller))
            continue
        used_rows.update(r[0] for r in row)
        if not any(drel in r[1][0] for r in row):
            faults.append("line %d: %s is declared in %s, which the row does not name" % (row[0][0], qual, drel))
        if not any(caller in r[1][2] for r in row):
            faults.append("line %d: %s is filled by %s, which the row's \"registered by\" does not name"
                          % (row[0][0], qual, caller))
    for number, cells in rows:
        setters = [n for n in names_in(cells[0]) if SETTER.match(n.split("::")[-1].replace("*", "X"))]
        if setters and number not in used_rows:
            faults.append("line %d: %s is not a setter a lower folder declares and a higher one calls"
                          % (number, ", ".join(setters)))
        elif setters:
            for n in setters:
                if not any(matches(n, q) for q, _, _, _ in hooks):
                    faults.append("line %d: %s is not a setter a lower folder declares and a higher one calls"
                                  % (number, n))
    for fault in faults:
        print("%s: %s" % (a.map, fault))
    print("%d upward hooks in the code, %d rows" % (len(hooks), len(rows)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
