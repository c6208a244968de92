#!/usr/bin/env python3
"""The include check on small trees of its own: a clean tree passes; an include of a higher
layer, two modules that include each other, and a header in no layer each fail with a line
naming the file."""
import subprocess
import sys
import tempfile
from pathlib import Path

CHECK = Path(sys.argv[1])

TABLE = """# library  files
lib_low    low/Base
lib_mid    low/
lib_high   high/
"""


def run(files):
    with tempfile.TemporaryDirectory() as root:
        root = Path(root)
        (root / "cmake").mkdir()
        (root / "cmake/layers.txt").write_text(TABLE)
        base = {"low/Base.h": "#pragma once\n", "low/Base.cpp": '#include "low/Base.h"\n',
                "low/Mid.h": '#include "low/Base.h"\n', "high/Top.cpp": '#include "low/Mid.h"\n'}
        base.update(files)
        for name, text in base.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


CASES = [
    ("clean tree", {}, 0, "no include points to a higher layer"),
    ("include of a higher layer", {"low/Base.cpp": '#include "high/Top.h"\n', "high/Top.h": ""},
     1, "low/Base.cpp (lib_low): includes high/Top.h of lib_high"),
    ("a file-named entry beats its folder", {"low/Base.cpp": '#include "low/Mid.h"\n'},
     1, "low/Base.cpp (lib_low): includes low/Mid.h of lib_mid"),
    ("modules that include each other", {"high/A.h": '#include "high/B.h"\n', "high/B.h": '#include "high/A.h"\n'},
     1, "high/A and high/B include each other"),
    ("header in no layer", {"high/Top.cpp": '#include "low/Missing.h"\n'},
     1, "high/Top.cpp: includes low/Missing.h, which is in no layer"),
]

failures = 0
for name, files, want_rc, want_text in CASES:
    rc, out = run(files)
    ok = rc == want_rc and want_text in out
    print(f"{'PASS' if ok else 'FAIL'}: {name}" + ("" if ok else f" (exit {rc}): {out.strip()}"))
    failures += not ok
sys.exit(1 if failures else 0)
