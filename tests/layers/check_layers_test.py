#!/usr/bin/env python3
"""The layering script on a copy of the sources: the tree as it stands passes, and an include
planted where its layer may not reach fails, naming the file, the line and the include; one
its layer may reach passes. A JSON member looked up by name outside the format's folder
fails too, naming the file and the line. A floor of the benchmark that reaches the program's
code, by an include (however deep) or by a link, fails, naming the file.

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


# (file planted, what it includes, whether the script must refuse it): the benchmark's
# floors share no code with the program, not even through a header of the benchmark.
FLOORS = [
    ("bench/planted_floor_win32.cpp", "core/page_table.h", True),
    ("bench/planted_floor_win32.cpp", "bench/exchange_count.h", True),
    ("bench/planted_floor_win32.cpp", "bench/ui_build.h", False),
    ("bench/planted_floor_win32.cpp", "link/port_api.h", False),
    ("bench/planted_bench.cpp", "core/page_table.h", False),
]
# (the line added to bench/CMakeLists.txt, whether the script must refuse it)
FLOOR_LINKS = [
    ("target_link_libraries(velmo_bench_fair_floor PRIVATE velmo_core)", True),
    ("target_link_libraries(velmo_bench_ui_floor PRIVATE velmo_monitor_resources comctl32)", False),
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


def check_planted(tree, planted, text):
    """The script's exit code and output with the file `planted` holding `text`; the file goes
    again afterwards (or, an existing file, gets its text back)."""
    path = tree / planted
    original = path.read_text(encoding="utf-8") if path.exists() else None
    path.write_text(text, encoding="utf-8")
    try:
        return check(tree)
    finally:
        if original is None:
            path.unlink()
        else:
            path.write_text(original, encoding="utf-8")


def judge(failures, what, refused, code, said, breach):
    """A failure when the script let through what it must refuse (exit 1, naming `breach`),
    or refused what it must let through."""
    if refused and (code != 1 or breach not in said):
        failures.append(f"{what}: exit {code}, expected 1 and {breach!r}\n{said}")
    if not refused and code != 0:
        failures.append(f"{what}: exit {code}, expected 0\n{said}")


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix="velmo-layers-") as folder:
        tree = pathlib.Path(folder)
        copy_sources(tree)
        code, said = check(tree)
        if code != 0:
            failures.append(f"the tree as it stands: exit {code}\n{said}")
        for planted, target, refused in CASES:
            code, said = check_planted(tree, planted, f'// planted by the test\n#include "{target}"\n')
            layer = planted.split("/", 1)[0]
            judge(failures, f"{planted} including {target}", refused, code, said,
                  f'{planted}:2: {layer}/ may not include "{target}"')
        for planted, planted_text, refused in LOOKUPS:
            code, said = check_planted(tree, planted, f"// planted by the test\n{planted_text}\n")
            judge(failures, f"{planted} with {planted_text!r}", refused, code, said,
                  f"{planted}:{planted_text.count(chr(10)) + 2}: looks up a JSON member by name")
        for planted, target, refused in FLOORS:
            code, said = check_planted(tree, planted, f'// planted by the test\n#include "{target}"\n')
            judge(failures, f"{planted} including {target}", refused, code, said,
                  f"{planted}:2: a floor of the benchmark shares no code with the program")
        cmake = "bench/CMakeLists.txt"
        for added, refused in FLOOR_LINKS:
            code, said = check_planted(tree, cmake, (tree / cmake).read_text(encoding="utf-8") + added + "\n")
            judge(failures, added, refused, code, said,
                  "bench/CMakeLists.txt: the floor velmo_bench_fair_floor links velmo_core")
    cases = len(CASES) + len(LOOKUPS) + len(FLOORS) + len(FLOOR_LINKS) + 1
    for failure in failures:
        print("FAILED:", failure)
    print(f"check-layers: {cases - len(failures)} of {cases} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
