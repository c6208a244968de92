#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer below its own, or when two modules
include each other. The layers and their files come from cmake/layers.txt, read the same way as
cmake/Layers.cmake reads it.

Usage: check-layers.py [source root]"""
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_layers(root):
    rows = []
    for line in (root / "cmake/layers.txt").read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            name, *entries = line.split()
            rows.append((name, entries))
    claimed = {e for _, entries in rows for e in entries if not e.endswith("/")}
    layer_of = {}  # module ("folder/Name") -> (index, library)
    for index, (name, entries) in enumerate(rows):
        for entry in entries:
            if entry.endswith("/"):
                stems = {f"{entry}{p.stem}" for p in (root / entry).iterdir()
                         if p.suffix in (".h", ".cpp")}
                stems -= claimed
            else:
                stems = {entry}
            for stem in stems:
                layer_of[stem] = (index, name)
    folders = {e.split("/")[0] for _, entries in rows for e in entries}
    return layer_of, folders


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
    layer_of, folders = read_layers(root)
    errors = []
    uses = {}  # module -> modules whose headers it includes
    for module, (index, name) in sorted(layer_of.items()):
        for suffix in (".h", ".cpp"):
            path = root / (module + suffix)
            if not path.exists():
                continue
            for header in INCLUDE.findall(path.read_text(errors="replace")):
                target = header[:-2] if header.endswith(".h") else header
                if target.split("/")[0] not in folders:
                    continue  # generated or resource headers
                if target not in layer_of:
                    errors.append(f"{path.relative_to(root)}: includes {header}, which is in no layer")
                    continue
                target_index, target_name = layer_of[target]
                if target_index > index:
                    errors.append(f"{path.relative_to(root)} ({name}): includes {header} "
                                  f"of {target_name}, a higher layer")
                if target != module:
                    uses.setdefault(module, set()).add(target)
    for module, targets in sorted(uses.items()):
        for target in sorted(targets):
            if module < target and module in uses.get(target, ()):
                errors.append(f"{module} and {target} include each other")
    for error in errors:
        print("check-layers:", error)
    if not errors:
        print(f"check-layers: {len(layer_of)} modules, no include points to a higher layer")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
