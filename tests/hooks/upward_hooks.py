#!/usr/bin/env python3
"""Lists the upward hooks of the engine, read from what the compiler makes of
its code, and compares them with the map's table.

The rule. An upward hook is a declaration in a lower folder (lower in the
order of STORYBOOK_FOLDERS) that stores code a higher folder gives it: a
function (a function pointer), a callable (a std::function, a lambda, any
object with a call operator, or a struct holding any of these), or an
interface (a pointer or reference to a class with a virtual function, the
object being of a class the higher folder declares). Per-instance hooks
count as much as global ones. The higher folder fills one in either way:

  (a) it assigns such a value to a variable, a static or a member the lower
      folder declares (a global std::function, a function pointer, a field of
      a lower struct), or to an element of one, or hands it to a library
      method called on one (a container's push_back, a signal's connect);
  (b) it calls a function, method or constructor the lower folder declares,
      passing such a value, and that function's definition keeps the
      parameter: assigns it (or anything made from it) to a member, a global
      or a static, puts it into a container held there, initialises a member
      with it, or hands it on to a function that does.

A call that only uses what it is given (a callback it calls and forgets) is
no hook, whatever its name; a null given is a hook cleared, not filled.

The code is read through clang's libclang (python3-clang-14), with each
translation unit's own flags from the build's compile_commands.json; names
of setters play no part. Without a compile database (the fixture), every
.cpp of the folders is read with -std=c++17 and the root as include path.

  upward_hooks.py --root DIR [--compile-commands FILE] [--folders A,B,C]
                  [--map FILE] [--jobs N]

The folders, lowest first, are those of STORYBOOK_FOLDERS in the root's
CMakeLists.txt unless --folders names them.

Without --map it prints each hook found: its name, where it is declared,
what it keeps and the files that fill it in. With --map it reads the table
under "## Upward hooks" of the file, whose first column names one or more
hooks in backticks (qualified as far as needed, a * for any part of a word)
and the file that declares them: every hook found must have a row naming it
and its file, and that row's "registered by" column must name every file
that fills it in; every name in a first column must be a hook found; every
unit must read without an error. It prints each difference and exits 1
when there is one.
"""
import argparse
import json
import multiprocessing
import os
import re
import shlex
import sys

try:
    import clang.cindex as ci
except ImportError:  # the Debian binding lives in the system's python
    sys.path.append("/usr/lib/python3/dist-packages")
    import clang.cindex as ci

LIBCLANG = "/usr/lib/llvm-14/lib/libclang.so.1"
K = ci.CursorKind
T = ci.TypeKind

FUNCTIONS = (K.FUNCTION_DECL, K.CXX_METHOD, K.CONSTRUCTOR, K.FUNCTION_TEMPLATE, K.CONVERSION_FUNCTION)
CLASSES = (K.CLASS_DECL, K.STRUCT_DECL, K.CLASS_TEMPLATE, K.UNION_DECL)
NULLS = (K.CXX_NULL_PTR_LITERAL_EXPR, K.GNU_NULL_EXPR)
SKIPPED_FLAGS = re.compile(r"^-(fsanitize|fno-sanitize|fno-omit-frame-pointer|W|g$|MD$|MMD$|fvisibility|fPIC|fdiagnostics|fcf-protection|fstack)")


# ---------------------------------------------------------------- worker side

class Reader:
    """Reads translation units, one at a time, for one process."""

    def __init__(self, root, folders):
        self.root = os.path.realpath(root) + os.sep
        self.order = {f: i for i, f in enumerate(folders)}
        self.index = ci.Index.create()
        self.seen = set()  # header definitions this process has read
        self.kinds = {}    # type spelling -> kind of code it holds
        self.poly = {}     # class USR -> has a virtual function
        self.places = {}   # file name -> (path below the root, folder's rank)

    # Where a cursor is: its file relative to the root and its folder's rank.
    def place(self, cursor):
        loc = cursor.location
        if loc.file is None:
            return None, None
        name = loc.file.name
        if name not in self.places:
            path = os.path.realpath(name)
            if not path.startswith(self.root):
                self.places[name] = (None, None)
            else:
                rel = path[len(self.root):]
                self.places[name] = (rel, self.order.get(rel.split(os.sep, 1)[0]))
        return self.places[name]

    def qualified(self, cursor):
        parts = []
        c = cursor
        while c is not None and c.kind != K.TRANSLATION_UNIT:
            if c.kind in (K.NAMESPACE, K.CLASS_DECL, K.STRUCT_DECL, K.CLASS_TEMPLATE, K.UNION_DECL) or c is cursor:
                if c.spelling:
                    parts.append(c.spelling)
            c = c.semantic_parent
        return "::".join(reversed(parts))

    @staticmethod
    def members(decl):
        """The children of a class's definition (of its template, for an
        instantiation whose members libclang does not list)."""
        d = decl.get_definition() or decl
        kids = list(d.get_children())
        if not kids:
            t = template_of(d)
            if t is not None:
                kids = list(t.get_children())
        return kids

    def polymorphic(self, decl):
        usr = decl.get_usr()
        if usr in self.poly:
            return self.poly[usr]
        self.poly[usr] = False
        found = False
        for ch in self.members(decl):
            if ch.kind in (K.CXX_METHOD, K.DESTRUCTOR) and ch.is_virtual_method():
                found = True
            elif ch.kind == K.CXX_BASE_SPECIFIER:
                base = ch.type.get_canonical().get_declaration()
                if base.kind != K.NO_DECL_FOUND and self.polymorphic(base):
                    found = True
            if found:
                break
        self.poly[usr] = found
        return found

    def bases(self, decl, out=None):
        """The USRs of a class's bases, theirs too."""
        out = set() if out is None else out
        for ch in self.members(decl):
            if ch.kind == K.CXX_BASE_SPECIFIER:
                base = ch.type.get_canonical().get_declaration()
                if base.kind != K.NO_DECL_FOUND and base.get_usr() not in out:
                    out.add(base.get_usr())
                    self.bases(base, out)
        return out

    def itself(self, fn, callee, arg):
        """Whether arg is the calling object handed to code of its own base
        class (inheritance, not a hook)."""
        s = self.strip(arg)
        if s is not None and s.kind == K.UNARY_OPERATOR:
            s = self.strip(next(iter(s.get_children()), None))
        if s is None or s.kind != K.CXX_THIS_EXPR or fn is None or fn["cls"] is None:
            return False
        bases = self.bases(fn["cls"])
        p = callee.semantic_parent
        while p is not None and p.kind in CLASSES:
            if p.get_usr() in bases:
                return True
            p = p.semantic_parent
        return False

    def callable_record(self, decl):
        for ch in self.members(decl):
            if ch.spelling == "operator()" and ch.kind in (K.CXX_METHOD, K.FUNCTION_TEMPLATE):
                return True
            if ch.kind == K.CXX_BASE_SPECIFIER:
                base = ch.type.get_canonical().get_declaration()
                if base.kind != K.NO_DECL_FOUND and self.callable_record(base):
                    return True
        return False

    def kind_of(self, t, depth=0):
        """What code a type holds: "function", "callable", "functions" (a
        struct holding code), "interface", or None."""
        t = t.get_canonical()
        key = (t.spelling, depth)
        if key in self.kinds:
            return self.kinds[key]
        self.kinds[key] = None
        kind = None
        if t.kind in (T.LVALUEREFERENCE, T.RVALUEREFERENCE):
            inner = t.get_pointee().get_canonical()
            if inner.kind in (T.FUNCTIONPROTO, T.FUNCTIONNOPROTO):
                kind = "function"
            elif inner.kind == T.RECORD:
                kind = self.record_kind(inner, depth, by_reference=True)
        elif t.kind == T.POINTER:
            inner = t.get_pointee().get_canonical()
            if inner.kind in (T.FUNCTIONPROTO, T.FUNCTIONNOPROTO):
                kind = "function"
            elif inner.kind == T.RECORD:
                decl = inner.get_declaration()
                if decl.kind != K.NO_DECL_FOUND and self.polymorphic(decl):
                    kind = "interface"
        elif t.kind == T.MEMBERPOINTER:
            if t.get_pointee().get_canonical().kind in (T.FUNCTIONPROTO, T.FUNCTIONNOPROTO):
                kind = "function"
        elif t.kind == T.RECORD:
            kind = self.record_kind(t, depth, by_reference=False)
        self.kinds[key] = kind
        return kind

    def record_kind(self, t, depth, by_reference):
        decl = t.get_declaration()
        if decl.kind == K.NO_DECL_FOUND:
            return None
        if self.callable_record(decl):
            return "callable"
        if by_reference and self.polymorphic(decl):
            return "interface"
        if depth == 0:
            for ch in self.members(decl):
                if ch.kind == K.FIELD_DECL and self.kind_of(ch.type, 1) in ("function", "callable"):
                    return "functions"
        return None

    # ------------------------------------------------------------ expressions

    @staticmethod
    def strip(e):
        while e is not None and e.kind in (K.UNEXPOSED_EXPR, K.PAREN_EXPR, K.CALL_EXPR) :
            kids = list(e.get_children())
            if e.kind == K.CALL_EXPR:
                # a conversion or a copy: a constructor or conversion called
                # implicitly on the one value
                ref = e.referenced
                if not (ref is not None and ref.kind in (K.CONSTRUCTOR, K.CONVERSION_FUNCTION)
                        and len(kids) == 1 and not e.spelling.startswith("operator")):
                    break
            if len(kids) != 1:
                return e if kids else None
            e = kids[0]
        return e

    def given(self, e, kind, hook_rank):
        """Whether the value e gives code from above the hook's folder."""
        s = self.strip(e)
        if s is None or s.kind in NULLS:
            return False
        if s.kind == K.INTEGER_LITERAL:
            return False
        if kind != "interface":
            return True
        t = s.type.get_canonical()
        if t.kind in (T.POINTER, T.LVALUEREFERENCE, T.RVALUEREFERENCE):
            t = t.get_pointee().get_canonical()
        decl = t.get_declaration()
        if decl.kind == K.NO_DECL_FOUND:
            return False
        _, rank = self.place(decl)
        return rank is not None and rank > hook_rank

    def target(self, lhs):
        """The declaration an assignment's left side writes to when it is a
        member, a global or a static (or an element of one), else None."""
        e = lhs
        while e is not None:
            if e.kind in (K.UNEXPOSED_EXPR, K.PAREN_EXPR, K.ARRAY_SUBSCRIPT_EXPR, K.UNARY_OPERATOR):
                kids = list(e.get_children())
                e = kids[0] if kids else None
            elif e.kind == K.CALL_EXPR and e.spelling in ("operator[]", "operator*", "operator->"):
                kids = list(e.get_children())
                e = kids[0] if kids else None
            elif e.kind == K.CALL_EXPR:
                # A function handing out a reference: one of ours is an
                # accessor of what it keeps (the accessor is the slot); a
                # library method (at, front, value) hands out a part of the
                # object it is called on.
                ref = e.referenced
                if ref is None or ref.kind not in FUNCTIONS:
                    return None
                if ref.result_type.get_canonical().kind != T.LVALUEREFERENCE:
                    return None
                if self.place(ref.canonical)[0] is not None:
                    return ref.canonical
                kids = list(e.get_children())
                if not kids or kids[0].kind != K.MEMBER_REF_EXPR:
                    return None
                obj = [o for o in kids[0].get_children() if o.kind != K.OVERLOADED_DECL_REF]
                e = obj[0] if obj else None
            elif e.kind == K.MEMBER_REF_EXPR:
                ref = e.referenced
                return ref if ref is not None and ref.kind in (K.FIELD_DECL, K.VAR_DECL) else None
            elif e.kind == K.DECL_REF_EXPR:
                ref = e.referenced
                if ref is None or ref.kind != K.VAR_DECL:
                    return None
                parent = ref.semantic_parent
                local = parent is not None and parent.kind in FUNCTIONS + (K.LAMBDA_EXPR,)
                if local and ref.storage_class != ci.StorageClass.STATIC:
                    return None
                return ref
            else:
                return None
        return None

    @staticmethod
    def assignment(c):
        """(left, right) when c assigns with =."""
        kids = list(c.get_children())
        if c.kind == K.BINARY_OPERATOR and len(kids) == 2:
            end = kids[0].extent.end.offset
            for tok in c.get_tokens():
                if tok.extent.start.offset >= end:
                    return (kids[0], kids[1]) if tok.spelling == "=" else None
            return None
        if c.kind == K.CALL_EXPR and c.spelling == "operator=":
            args = [a for a in kids if a.kind != K.DECL_REF_EXPR or a.spelling != "operator="]
            args = [a for a in args if not (a.kind == K.UNEXPOSED_EXPR and
                                            any(x.kind == K.DECL_REF_EXPR and x.spelling == "operator="
                                                for x in a.get_children()))]
            if len(args) == 2:
                return args[0], args[1]
        return None

    def written(self, callee, kids, args):
        """What a library function called on its own (std::swap,
        std::exchange) writes: (position, declaration) of each argument it
        takes by a reference it may change that is a member, a global or a
        static."""
        if kids and kids[0].kind == K.MEMBER_REF_EXPR:
            return []
        if self.place(callee.canonical)[0] is not None:
            return []
        out = []
        for j, (t, a) in enumerate(zip(callee.type.argument_types(), args)):
            t = t.get_canonical()
            if t.kind != T.LVALUEREFERENCE or t.get_pointee().is_const_qualified():
                continue
            held = self.target(a)
            if held is not None:
                out.append((j, held))
        return out

    @staticmethod
    def refs(e, wanted):
        """Indexes of the parameters (by position key) the expression names."""
        out = set()
        stack = [e]
        while stack:
            c = stack.pop()
            if c.kind in (K.DECL_REF_EXPR, K.TYPE_REF):
                r = c.referenced
                if r is not None and r.kind in (K.PARM_DECL, K.TEMPLATE_TYPE_PARAMETER):
                    key = (r.location.file.name if r.location.file else "", r.location.offset)
                    if key in wanted:
                        out.add(wanted[key])
            stack.extend(c.get_children())
        return out

    # ------------------------------------------------------------ the walk

    def read(self, path, args):
        tu = self.index.parse(path, args=args + ["-Wno-everything", "-ferror-limit=0"],
                              options=ci.TranslationUnit.PARSE_INCOMPLETE)
        errors = [str(d) for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
        out = {"defs": {}, "calls": [], "assigns": [], "errors": errors[:3]}
        main = os.path.realpath(path)
        for c in tu.cursor.get_children():
            rel, rank = self.place(c)
            if rel is None:
                continue
            name = os.path.realpath(c.location.file.name)
            if name != main:
                key = (rel, c.extent.start.offset, c.extent.end.offset)
                if key in self.seen:
                    continue
                self.seen.add(key)
            self.visit(c, rank, rel, None, out)
        return out

    def visit(self, c, rank, rel, fn, out):
        """Walks c, inside the function definition fn (a record) if any."""
        stack = [(c, fn)]
        while stack:
            c, fn = stack.pop()
            kind = c.kind
            if kind in FUNCTIONS and c.is_definition():
                fn = self.definition(c, out)
                stack.extend((ch, fn) for ch in reversed(list(c.get_children())))
                continue
            if kind == K.LAMBDA_EXPR:
                stack.extend((ch, fn) for ch in c.get_children())
                continue
            if kind in (K.BINARY_OPERATOR, K.CALL_EXPR):
                pair = self.assignment(c)
                if pair:
                    self.on_assign(c, pair, rank, rel, fn, out)
                elif kind == K.CALL_EXPR:
                    self.on_call(c, rank, rel, fn, out)
            stack.extend((ch, fn) for ch in c.get_children())

    def definition(self, c, out):
        """The record of a function's definition: its parameters, numbered
        from 0, and its template's type parameters, numbered from -1 down."""
        kids = list(c.get_children())
        params = [ch for ch in kids if ch.kind == K.PARM_DECL]
        types = [ch for ch in kids if ch.kind == K.TEMPLATE_TYPE_PARAMETER]
        usr = c.get_usr()
        key = lambda p: (p.location.file.name if p.location.file else "", p.location.offset)
        wanted = {key(p): i for i, p in enumerate(params)}
        wanted.update({key(p): -1 - k for k, p in enumerate(types)})
        rec = out["defs"].setdefault(usr, {"stores": set(), "forwards": set()})
        if c.kind == K.CONSTRUCTOR:
            kids = list(c.get_children())
            for i, ch in enumerate(kids):
                if ch.kind == K.MEMBER_REF and i + 1 < len(kids):
                    rec["stores"].update(self.refs(kids[i + 1], wanted))
        parent = c.semantic_parent
        cls = parent if parent is not None and parent.kind in CLASSES else None
        return {"usr": usr, "wanted": wanted, "rec": rec, "cls": cls}

    def on_assign(self, c, pair, rank, rel, fn, out):
        lhs, rhs = pair
        decl = self.target(lhs)
        if decl is None:
            return
        if fn is not None and fn["wanted"]:
            fn["rec"]["stores"].update(self.refs(rhs, fn["wanted"]))
        if rank is None:
            return
        drel, drank = self.place(decl)
        if drank is None or drank >= rank:
            return
        kind = self.kind_of(lhs.type)
        if kind and self.given(rhs, kind, drank):
            out["assigns"].append((self.qualified(decl), drel, rel, kind))

    def on_call(self, c, rank, rel, fn, out):
        callee = c.referenced
        known = callee is not None and callee.kind in FUNCTIONS
        kids = list(c.get_children())
        args = list(c.get_arguments()) if known else kids[1:]
        written = self.written(callee, kids, args) if known else []
        if fn is not None and fn["wanted"]:
            holder = None
            if kids and kids[0].kind == K.MEMBER_REF_EXPR:
                obj = [o for o in kids[0].get_children() if o.kind != K.OVERLOADED_DECL_REF]
                holder = self.target(obj[0]) if obj else None
            for j, a in enumerate(args):
                for i in self.refs(a, fn["wanted"]):
                    if any(k != j for k, _ in written):  # swapped or exchanged into what is kept
                        fn["rec"]["stores"].add(i)
                    elif known:
                        fn["rec"]["forwards"].add((i, function_usr(callee), j, holder is not None))
                    elif holder is not None:  # a call the template leaves open, on what it holds
                        fn["rec"]["stores"].add(i)
        if not known:
            return
        if rank is None:
            return
        # A library function writing the others of its arguments into what a
        # lower folder holds (std::swap, std::exchange).
        for k, held in written:
            hrel, hrank = self.place(held)
            if hrank is None or hrank >= rank:
                continue
            kind = self.kind_of(args[k].type)
            if kind and any(self.given(a, kind, hrank) for j, a in enumerate(args) if j != k):
                out["assigns"].append((self.qualified(held), hrel, rel, kind))
        drel, drank = self.place(callee.canonical)
        if drank is None and kids and kids[0].kind == K.MEMBER_REF_EXPR:
            # A method of a library class (a container, a signal) called on
            # what a lower folder holds keeps what it is given there.
            obj = list(kids[0].get_children())
            held = self.target(obj[0]) if obj else None
            hrel, hrank = self.place(held) if held is not None else (None, None)
            if hrank is not None and hrank < rank and not callee.is_const_method():
                for a in args:
                    kind = self.kind_of(a.type)
                    if kind and self.given(a, kind, hrank):
                        out["assigns"].append((self.qualified(held), hrel, rel, kind))
                        break
        if rank is None:
            return
        decl = callee.canonical
        drel, drank = self.place(decl)
        if drank is None or drank >= rank:
            return
        usr = function_usr(callee)
        # Classes of a higher folder named as the template's type arguments.
        head = next(iter(c.get_children()), None)
        if head is not None and template_of(callee) is not None:
            named = [t for t in head.get_children()
                     if t.kind == K.TYPE_REF and t.location.offset > head.location.offset]
            for k, t in enumerate(named):
                ref = t.referenced
                _, trank = self.place(ref) if ref is not None else (None, None)
                if trank is not None and trank > drank:
                    out["calls"].append((usr, self.qualified(callee), drel, -1 - k, rel, "class"))
        params = [ch for ch in callee.get_children() if ch.kind == K.PARM_DECL]
        for j, a in enumerate(args):
            kind = self.kind_of(params[j].type) if j < len(params) else None
            kind = kind or self.kind_of(a.type)
            if not kind:
                s = self.strip(a)
                if s is not None and s.kind == K.LAMBDA_EXPR:
                    kind = "callable"
            if kind and self.given(a, kind, drank) and not self.itself(fn, callee, a):
                out["calls"].append((usr, self.qualified(callee), drel, j, rel, kind))


def template_of(cursor):
    """The template a specialization comes from, or None."""
    t = ci.conf.lib.clang_getSpecializedCursorTemplate(cursor)
    return None if t is None or t.kind == K.NO_DECL_FOUND or t == cursor else t


def function_usr(callee):
    t = template_of(callee)
    return (t or callee).get_usr()


_reader = None


def _init(root, folders):
    global _reader
    ci.Config.set_library_file(LIBCLANG)
    _reader = Reader(root, folders)


def _read(job):
    path, args = job
    return path, _reader.read(path, args)


# ---------------------------------------------------------------- merging

def compile_jobs(root, folders, database):
    root = os.path.realpath(root)
    jobs = []
    if database:
        with open(database, encoding="utf-8") as f:
            entries = json.load(f)
        for e in entries:
            path = os.path.realpath(os.path.join(e.get("directory", ""), e["file"]))
            rel = os.path.relpath(path, root)
            if rel.split(os.sep, 1)[0] not in folders:
                continue
            argv = e.get("arguments") or shlex.split(e["command"])
            args, skip = [], False
            for a in argv[1:]:
                if skip:
                    skip = False
                    continue
                if a in ("-o", "-c", "-MF", "-MT", "-MQ"):
                    skip = True
                    continue
                if a == path or a == e["file"] or SKIPPED_FLAGS.match(a):
                    continue
                args.append(a)
            if e.get("directory"):
                args.append("-working-directory=" + e["directory"])
            jobs.append((path, args))
    else:
        for folder in folders:
            for base, dirs, names in os.walk(os.path.join(root, folder)):
                dirs.sort()
                for name in sorted(names):
                    if name.endswith((".cpp", ".cc")):
                        jobs.append((os.path.join(base, name), ["-x", "c++", "-std=c++17", "-I" + root]))
    jobs = list({p: (p, a) for p, a in jobs}.values())
    return sorted(jobs)


def find_hooks(root, folders, database, workers):
    jobs = compile_jobs(root, folders, database)
    defs, calls, assigns, errors = {}, [], [], []
    with multiprocessing.Pool(workers, _init, (root, folders)) as pool:
        for path, got in pool.imap_unordered(_read, jobs):
            for usr, rec in got["defs"].items():
                have = defs.setdefault(usr, {"stores": set(), "forwards": set()})
                have["stores"] |= rec["stores"]
                have["forwards"] |= rec["forwards"]
            calls += got["calls"]
            assigns += got["assigns"]
            if got["errors"]:
                errors.append("%s: %s" % (os.path.relpath(path, root), got["errors"][0]))
    # Which parameters a function keeps, directly or through what it calls.
    keeps = {(usr, i) for usr, rec in defs.items() for i in rec["stores"]}
    changed = True
    while changed:
        changed = False
        for usr, rec in defs.items():
            for i, callee, j, held in rec["forwards"]:
                if (usr, i) in keeps:
                    continue
                if (callee, j) in keeps or (callee not in defs and held):
                    keeps.add((usr, i))
                    changed = True
    hooks = {}
    for usr, qual, drel, j, caller, kind in calls:
        if (usr, j) in keeps:
            hooks.setdefault((qual, drel), [set(), set()])
            hooks[(qual, drel)][0].add(caller)
            hooks[(qual, drel)][1].add(kind)
    for qual, drel, caller, kind in assigns:
        hooks.setdefault((qual, drel), [set(), set()])
        hooks[(qual, drel)][0].add(caller)
        hooks[(qual, drel)][1].add(kind)
    return hooks, errors, len(jobs)


# ---------------------------------------------------------------- the map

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
    return [tok for tok in re.findall(r"`([^`]+)`", cell) if re.fullmatch(r"[\w:*~]+", tok)]


def matches(pattern, qual):
    """Whether a name of the table (maybe qualified, maybe with a * for any
    part of a word) names the hook qual."""
    rx = re.escape(pattern).replace(r"\*", r"\w*")
    return re.fullmatch(r"(?:\w+::)*" + rx, qual) is not None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--compile-commands")
    p.add_argument("--folders")
    p.add_argument("--map")
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    a = p.parse_args()
    if a.folders:
        folders = a.folders.split(",")
    else:
        with open(os.path.join(a.root, "CMakeLists.txt"), encoding="utf-8") as f:
            m = re.search(r"set\(STORYBOOK_FOLDERS\s([^)]*)\)", f.read())
        folders = m.group(1).split() if m else []
    hooks, errors, units = find_hooks(a.root, folders, a.compile_commands, a.jobs)
    if not a.map:
        for e in errors:
            print("warning: a unit clang could not read in full, its hooks maybe missed: %s" % e)
        for (qual, drel), (callers, kinds) in sorted(hooks.items()):
            print("%s (%s) keeps %s, filled by %s" % (qual, drel, " or ".join(sorted(kinds)),
                                                    ", ".join(sorted(callers))))
        print("%d upward hooks in %d translation units" % (len(hooks), units))
        return 0
    rows = table_rows(a.map)
    if not rows:
        print("%s: no table under \"## Upward hooks\"" % a.map)
        return 1
    # A unit clang cannot read in full may hide a hook: the check fails.
    faults = ["a unit clang could not read in full: %s" % e for e in errors]
    for (qual, drel), (callers, kinds) in sorted(hooks.items()):
        row = [r for r in rows if any(matches(n, qual) for n in names_in(r[1][0]))]
        if not row:
            faults.append("%s (declared in %s, filled by %s) has no row" % (qual, drel, ", ".join(sorted(callers))))
            continue
        if not any(drel in r[1][0] for r in row):
            faults.append("line %d: %s is declared in %s, which the row does not name" % (row[0][0], qual, drel))
        for caller in sorted(callers):
            if not any(caller in r[1][2] for r in row):
                faults.append("line %d: %s is filled by %s, which the row's \"registered by\" does not name"
                              % (row[0][0], qual, caller))
    for number, cells in rows:
        names = names_in(cells[0])
        if not names:
            faults.append("line %d: the row names no hook" % number)
        for n in names:
            if not any(matches(n, q) for q, _ in hooks):
                faults.append("line %d: %s is not a lower folder's declaration that keeps code a higher one gives"
                              % (number, n))
    for fault in faults:
        print("%s: %s" % (a.map, fault))
    print("%d upward hooks in the code, %d rows" % (len(hooks), len(rows)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
