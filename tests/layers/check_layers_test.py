#!/usr/bin/env python3
"""The layering script on a copy of the sources: the tree as it stands passes, and an include
planted where its layer may not reach fails, naming the file, the line and the include; one
its layer may reach passes. A JSON member looked up by name outside the format's folder
fails too, naming the file and the line.

    check_layers_test.py ROOT
"""
import importlib.machinery
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(sys.argv[1])
SCRIPT = ROOT / "scripts" / "check-layers"
LAYERS = importlib.machinery.SourceFileLoader("check_layers", str(SCRIPT)).load_module()

# (file planted, what it includes, whether the script must refuse it)
CASES = [
    ("sim/planted.cpp", "config/tool.h", True),
    ("printerfile/planted.cpp", "sim/profile.h", True),
    ("printerfile/planted.cpp", "config/utf.h", True),
    ("printerdata/planted.cpp", "printerfile/document.h", True),
    ("sim/planted.cpp", "printerfile/document.h", False),
    ("config/planted.cpp", "printerfile/printer.h", False),
]


# (file planted, its text, whether the script must refuse it): lookups of a member by name.
LOOKUPS = [
    ("sim/planted.cpp", 'auto* texts = doc.Find("valueTexts");', True),
    ("config/planted.cpp", 'const Value* texts = doc->Find( "valueTexts");', True),
    ("config/planted.cpp", '#include "printerfile/document.h"\nfor (auto& m : doc.members) {}', True),
    ("printerfile/planted.cpp", 'auto* texts = doc.Find("valueTexts");', False),
    ("link/planted.cpp", "void* found = lib.Find(name);", False),
]


def copy_sources(target):
    """The files the script reads, of every folder it checks."""
    for layer in LAYERS.ALLOWED:
        for path in (ROOT / layer).rglob("*"):
            if path.is_file() and (path.suffix in LAYERS.SOURCE_SUFFIXES or path.name == "CMakeLists.txt"):
                copy = target / path.relative_to(ROOT)
                copy.parent.mkdir(parents=True, exist_ok=True)
                shutil.copyfile(path, copy)


def check(tree):
    run = subprocess.run([sys.executable, str(SCRIPT), str(tree)], capture_output=True, text=True)
    return run.returncode, run.stdout


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="velmo-layers-") as folder:
        tree = pathlib.Path(folder)
        copy_sources(tree)
        code, said = check(tree)
        if code != 0:
            failures.append(f"the tree as it stands: exit {code}\n{said}")
        for planted, target, refused in CASES:
            path = tree / planted
            path.write_text(f'// planted by the test\n#include "{target}"\n', encoding="utf-8")
            code, said = check(tree)
            path.unlink()
            layer = planted.split("/", 1)[0]
            breach = f'{planted}:2: {layer}/ may not include "{target}"'
            if refused and (code != 1 or breach not in said):
                failures.append(f"{planted} including {target}: exit {code}, expected 1 and {breach!r}\n{said}")
            if not refused and code != 0:
                failures.append(f"{planted} including {target}: exit {code}, expected 0\n{said}")
        for planted, planted_text, refused in LOOKUPS:
            path = tree / planted
            path.write_text(f"// planted by the test\n{planted_text}\n", encoding="utf-8")
            code, said = check(tree)
            path.unlink()
            breach = f"{planted}:{planted_text.count(chr(10)) + 2}: looks up a JSON member by name"
            if refused and (code != 1 or breach not in said):
                failures.append(f"{planted} with {planted_text!r}: exit {code}, expected 1 and {breach!r}\n{said}")
            if not refused and code != 0:
                failures.append(f"{planted} with {planted_text!r}: exit {code}, expected 0\n{said}")
    cases = len(CASES) + len(LOOKUPS) + 1
    for failure in failures:
        print("FAILED:", failure)
    print(f"check-layers: {cases - len(failures)} of {cases} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
