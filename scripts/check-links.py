#!/usr/bin/env python3
"""Checks every library's declared links against what its sources include.

For each vdsx_library() in a CMakeLists.txt below Libs/, Apps/ and Tools/ this reads the
DEPS and PRIVATE_DEPS it declares and the #include lines of the files below its src/
folder, maps every include to the target that provides it, and prints the two side by side.
It fails (exit 1) when
  - a source includes a target's header but the library does not link that target,
  - the library links a target that none of its sources includes,
  - a target is linked PUBLIC (DEPS) although only .cpp files include it (make it
    PRIVATE_DEPS), or PRIVATE although a header includes it (make it DEPS), or
  - a linked target has no entry in the map below, so the check could not see it used.
A header-only library (no .cpp) can only link through DEPS, so for it every link is public.

Includes are mapped, first match wins:
  1. our own libraries: "<Folder>/..." where src/<Folder>/ is a folder of the library's src/;
  2. Qt: "QtFoo/..." or a bare Qt header (<QString>), looked up in the Qt include folder:
     the module folder QtFoo that holds it gives the target Qt5::Foo;
  3. THIRD_PARTY below: an include that starts with a listed prefix gives its target;
  4. everything else is the C/C++ standard library or the operating system, and needs no link.
A library that starts using a new package adds its include prefixes to THIRD_PARTY (and the
package to scripts/install-deps.sh); a target the map does not know fails the check until
it is added.

Usage: scripts/check-links.py [--quiet] [library...]
The Qt include folder is found below /usr/include; VDSX_QT_INCLUDE overrides it.
"""

import glob
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Include prefix -> target. A prefix ending in "/" matches a folder, otherwise the whole
# header name (or its start, for families like geo_*.h). Longer prefixes win.
THIRD_PARTY = {
    "log4cplus/": "log4cplus::log4cplus",
    "boost/thread": "Boost::thread",
    "boost/system/": "Boost::system",
    "boost/": "Boost::headers",
    "Inventor/": "Coin::Coin",
    # Coin's portable GL header: the file calls OpenGL itself.
    "Inventor/system/gl.h": "OpenGL::GL",
    "proj.h": "PROJ::proj",
    "proj/": "PROJ::proj",
    "sqlite3.h": "SQLite::SQLite3",
    "sql.h": "ODBC::ODBC",
    "sqlext.h": "ODBC::ODBC",
    "sqltypes.h": "ODBC::ODBC",
    "sqlucode.h": "ODBC::ODBC",
    "tbb/": "TBB::tbb",
    "oneapi/tbb": "TBB::tbb",
    "tiff.h": "TIFF::TIFF",
    "tiffio.h": "TIFF::TIFF",
    "geotiff.h": "vdsx::geotiff",
    "geotiffio.h": "vdsx::geotiff",
    "xtiffio.h": "vdsx::geotiff",
    "geo_": "vdsx::geotiff",
    "GL/": "OpenGL::GL",
    "xcb/": "vdsx::xcb",
    "GeographicLib/": "vdsx::geographiclib",
    "gtest/": "GTest::gtest",
    "gmock/": "GTest::gmock",
    "benchmark/": "benchmark::benchmark",
    # std::thread and friends need the thread library; mutexes and atomics do not.
    "thread": "Threads::Threads",
    "future": "Threads::Threads",
    "pthread.h": "Threads::Threads",
}
# Prefixes that must match the whole header name, not only its start.
WHOLE_NAME = {"thread", "future", "proj.h", "sql.h", "sqlext.h", "sqltypes.h", "sqlucode.h",
              "sqlite3.h", "tiff.h", "tiffio.h", "geotiff.h", "geotiffio.h", "xtiffio.h",
              "pthread.h"}

INCLUDE_RE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc")


def qt_include_root():
    root = os.environ.get("VDSX_QT_INCLUDE")
    if root:
        return root
    for candidate in sorted(glob.glob("/usr/include/*/qt5")) + ["/usr/include/qt5"]:
        if os.path.isdir(os.path.join(candidate, "QtCore")):
            return candidate
    return None


class QtModules:
    """Finds the module of a Qt header: the QtFoo folder that holds it."""

    def __init__(self):
        self.root = qt_include_root()
        self.modules = []
        if self.root:
            names = sorted(d for d in os.listdir(self.root) if d.startswith("Qt"))
            # The lower modules first, so that a name found in several goes to the lowest.
            order = ["QtCore", "QtGui", "QtWidgets", "QtNetwork"]
            self.modules = [m for m in order if m in names] + [m for m in names if m not in order]
        self.cache = {}

    def target(self, header):
        first = header.split("/", 1)[0]
        if "/" in header and first.startswith("Qt") and first in self.modules:
            return "Qt5::" + first[2:]
        if "/" in header or not re.match(r"^Q[A-Za-z0-9]+$", header):
            return None
        if header not in self.cache:
            self.cache[header] = next(
                ("Qt5::" + m[2:] for m in self.modules
                 if os.path.isfile(os.path.join(self.root, m, header))), None)
        return self.cache[header]


def strip_cmake_comments(text):
    return "\n".join(re.sub(r"(^|\s)#.*$", "", line) for line in text.splitlines())


def find_libraries():
    """Yields (name, folder, cmake file, public deps, private deps)."""
    for cmake in sorted(glob.glob(os.path.join(ROOT, "*", "*", "CMakeLists.txt"))):
        if os.path.relpath(cmake, ROOT).split(os.sep)[0] not in ("Libs", "Apps", "Tools"):
            continue
        text = strip_cmake_comments(open(cmake, encoding="utf-8").read())
        for call in re.finditer(r"\bvdsx_library\s*\(([^)]*)\)", text):
            words = call.group(1).split()
            name, section = words[0], None
            deps = {"DEPS": [], "PRIVATE_DEPS": [], "PCH": []}
            for word in words[1:]:
                if word in deps:
                    section = word
                elif section:
                    deps[section].append(word)
            yield name, os.path.dirname(cmake), cmake, deps["DEPS"], deps["PRIVATE_DEPS"]


def sources_of(folder):
    src = os.path.join(folder, "src")
    for base, _, files in os.walk(src):
        for f in sorted(files):
            if f.endswith(SOURCE_EXT):
                yield os.path.join(base, f)


def third_party_target(header):
    for prefix in sorted(THIRD_PARTY, key=len, reverse=True):
        if prefix in WHOLE_NAME:
            if header == prefix:
                return THIRD_PARTY[prefix]
        elif header.startswith(prefix):
            return THIRD_PARTY[prefix]
    return None


def main(argv):
    quiet = "--quiet" in argv
    only = [a for a in argv if not a.startswith("--")]
    qt = QtModules()
    if not qt.root:
        print("check-links: no Qt include folder found (set VDSX_QT_INCLUDE)", file=sys.stderr)
        return 2
    libraries = list(find_libraries())

    # Our own include prefixes: every folder below a library's src/.
    own = {}
    for name, folder, _, _, _ in libraries:
        src = os.path.join(folder, "src")
        if os.path.isdir(src):
            for d in os.listdir(src):
                if os.path.isdir(os.path.join(src, d)):
                    own[d] = name
    known_targets = set(own.values()) | set(THIRD_PARTY.values())

    failures = []
    for name, folder, cmake, public, private in libraries:
        if only and name not in only:
            continue
        files = list(sources_of(folder))
        header_only = not any(f.endswith((".cpp", ".cc")) for f in files)
        # target -> (first file and line that includes it, whether a header includes it)
        used = {}
        for path in files:
            is_header = path.endswith((".h", ".hpp"))
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE_RE.match(line)
                    if not m:
                        continue
                    header = m.group(1)
                    target = own.get(header.split("/", 1)[0]) if "/" in header else None
                    target = target or qt.target(header) or third_party_target(header)
                    if not target or target == name:
                        continue
                    where = "%s:%d" % (os.path.relpath(path, ROOT), number)
                    first, in_header = used.get(target, (where, False))
                    if is_header and not in_header:
                        first = where
                    used[target] = (first, in_header or is_header)

        rel_cmake = os.path.relpath(cmake, ROOT)
        problems = []
        declared = {t: "public" for t in public}
        declared.update({t: "private" for t in private})
        for target, (where, in_header) in sorted(used.items()):
            need = "public" if in_header or header_only else "private"
            have = declared.get(target)
            if not have:
                problems.append("undeclared link %s (%s includes it)" % (target, where))
            elif have == "public" and need == "private":
                problems.append("%s is DEPS but only .cpp files include it (%s): make it "
                                "PRIVATE_DEPS" % (target, where))
            elif have == "private" and need == "public":
                problems.append("%s is PRIVATE_DEPS but a header includes it (%s): make it "
                                "DEPS" % (target, where))
        for target in sorted(declared):
            if target in used:
                continue
            if target.startswith("Qt5::") or target in known_targets:
                problems.append("unused link %s (no source includes it)" % target)
            else:
                problems.append("link %s has no include prefix in scripts/check-links.py: add "
                                "it to THIRD_PARTY" % target)

        if not quiet or problems:
            print("%s (%s)" % (name, rel_cmake))
            for target in sorted(set(used) | set(declared)):
                where, in_header = used.get(target, ("-", False))
                need = ("public" if in_header or header_only else "private") if target in used \
                    else "unused"
                print("  %-24s included %-8s linked %-8s %s"
                      % (target, need, declared.get(target, "no"), where))
        for p in problems:
            failures.append("%s: %s: %s" % (rel_cmake, name, p))

    for f in failures:
        print("check-links: " + f, file=sys.stderr)
    if failures:
        print("check-links: %d mismatch(es) between includes and links" % len(failures),
              file=sys.stderr)
        return 1
    print("check-links: %d libraries link what they include" % len(libraries))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
