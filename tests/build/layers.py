#!/usr/bin/env python3
"""Checks that every include of core/ and app/ follows the declared layers.

Each folder of core/ and app/ is a library declared in the folder's
CMakeLists.txt as `lumaro_core_library(<name> USES ...)` or
`lumaro_app_library(<name> USES ...)`. A source may include headers of its own
folder and of the libraries its folder uses, directly or through them; any
other project include runs upwards (or sideways) and is reported. Nothing is
built: the script reads the sources and the declarations.

    layers.py <source folder>
"""
import pathlib
import re
import sys

DECLARATION = re.compile(r"lumaro_(core|app)_library\(\s*(\w+)((?:\s+USES)?[^)]*)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s+"((core|app)/(\w+)/[^"]+)"', re.M)


def declarations(root):
    uses = {}
    for part in ("core", "app"):
        for listing in sorted((root / part).glob("*/CMakeLists.txt")):
            for kind, name, rest in DECLARATION.findall(listing.read_text()):
                words = rest.split()
                listed = words[1:] if words[:1] == ["USES"] else []
                uses[f"lumaro_{kind}_{name}"] = {w for w in listed if w.startswith("lumaro_")}
    return uses


def reachable(uses, library):
    seen, todo = set(), [library]
    while todo:
        for used in uses.get(todo.pop(), ()):
            if used not in seen:
                seen.add(used)
                todo.append(used)
    return seen


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    uses = declarations(root)
    if not uses:
        print("layers: no library declarations found")
        return 1
    faults = []
    for part in ("core", "app"):
        for source in sorted((root / part).rglob("*")):
            if source.suffix not in (".cpp", ".hpp") or source.parent == root / part:
                if source.suffix in (".cpp", ".hpp"):
                    faults.append(f"{source.relative_to(root)}: a source outside every library folder")
                continue
            folder = source.relative_to(root / part).parts[0]
            library = f"lumaro_{part}_{folder}"
            if library not in uses:
                faults.append(f"{source.relative_to(root)}: folder {part}/{folder} declares no library")
                continue
            allowed = reachable(uses, library) | {library}
            for header, kind, other in INCLUDE.findall(source.read_text()):
                if f"lumaro_{kind}_{other}" not in allowed:
                    faults.append(f"{source.relative_to(root)}: includes {header}, "
                                  f"but {library} does not use lumaro_{kind}_{other}")
    for fault in faults:
        print(fault)
    print(f"layers: {len(faults)} include(s) outside the declared layers")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
