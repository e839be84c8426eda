#!/usr/bin/python3
"""Builds the Release programs for x86 and x64 and makes the release package.

In the output folder (dist/ by default) it makes, for the project's version V:
  VelmoPrinterTools-V/         what users get: the programs, README.txt,
                               THIRD-PARTY-NOTICES.txt and SHA256SUMS
  VelmoPrinterTools-V.zip      that folder, with fixed order, times and modes
  VelmoPrinterTools-V-debug/   the programs' debug information, one file per program under
                               x86/ and x64/, each named in its program's .gnu_debuglink

Two runs on one commit, in any two folders, give the same bytes: the programs carry no
timestamp and no folder of the build machine, and the zip's times come from the commit.
With --sign, every program is signed before SHA256SUMS is made; signatures carry the time
of signing, so a signed package is not byte for byte reproducible.
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile
from pathlib import Path

PRODUCT = "VelmoPrinterTools"

# The builds, by the architecture folder their programs go to.
ARCHITECTURES = {
    "x86": {"preset": "win32", "tools": "i686-w64-mingw32"},
    "x64": {"preset": "win64", "tools": "x86_64-w64-mingw32"},
}

# Every program the package ships: its CMake target (built as <target>.exe) and, for each
# architecture it ships for, its folder in the package ("" is the package's top folder).
# Its debug file goes to <arch>/<target>.exe.debug in the debug folder.
PROGRAMS = [
    {"target": "VelmoPrinterStatusMonitor", "folders": {"x86": "x86", "x64": "x64"}},
    {"target": "VelmoPrinterConfig", "folders": {"x86": "x86", "x64": "x64"}},
    {"target": "DriverLaunch", "folders": {"x86": ""}},
]

# Texts shipped beside the programs, from this folder.
README = "README.txt"  # Chinese: UTF-8 with a byte-order mark, so that Notepad shows it
NOTICES = "THIRD-PARTY-NOTICES.txt"
SUMS = "SHA256SUMS"

# The times in the zip when the source is not a git checkout and SOURCE_DATE_EPOCH is unset.
FALLBACK_EPOCH = 315532800  # 1980-01-01, the earliest time a zip can hold


def run(args, **kwargs):
    subprocess.run(args, check=True, **kwargs)


def build(root, arch):
    """Configures and builds one architecture's preset, only the programs it ships."""
    preset = ARCHITECTURES[arch]["preset"]
    targets = [p["target"] for p in PROGRAMS if arch in p["folders"]]
    run(["cmake", "--preset", preset], cwd=root, stdout=subprocess.DEVNULL)
    run(["cmake", "--build", "--preset", preset, "--target", *targets], cwd=root)
    return root / "build" / preset


def project_version(build_dirs):
    versions = {(d / "velmo-version.txt").read_text().strip() for d in build_dirs}
    if len(versions) != 1:
        sys.exit(f"package: the builds disagree on the version: {sorted(versions)}")
    return versions.pop()


def source_epoch(root):
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        out = subprocess.run(["git", "log", "-1", "--format=%ct"], cwd=root, check=True,
                             capture_output=True, text=True).stdout.strip()
        return int(out)
    except (OSError, subprocess.CalledProcessError, ValueError):
        return FALLBACK_EPOCH


def binutils_env():
    # objcopy and strip write the current time into a PE header unless told a fixed one.
    return dict(os.environ, SOURCE_DATE_EPOCH="0")


def split_debug(tools, built, shipped, debug):
    """Copies `built` to `shipped` without debug sections or symbols, its debug sections to
    `debug`, and links the program to that file by name and checksum."""
    env = binutils_env()
    run([f"{tools}-objcopy", "--only-keep-debug", str(built), str(debug)], env=env)
    run([f"{tools}-strip", "--strip-all", "-o", str(shipped), str(built)], env=env)
    run([f"{tools}-objcopy", f"--add-gnu-debuglink={debug}", str(shipped)], env=env)


def sign(program, certificate, timestamp_url):
    """Signs the program in place with Authenticode (SHA-256). The certificate's password,
    if any, comes from VELMO_SIGN_PASSWORD."""
    with tempfile.TemporaryDirectory() as scratch:
        scratch = Path(scratch)
        signed = scratch / program.name
        args = ["osslsigncode", "sign", "-pkcs12", str(certificate), "-h", "sha256",
                "-n", program.stem]
        password = os.environ.get("VELMO_SIGN_PASSWORD")
        if password is not None:
            password_file = scratch / "password"
            password_file.touch(mode=0o600)
            password_file.write_text(password)
            args += ["-readpass", str(password_file)]
        if timestamp_url:
            args += ["-ts", timestamp_url]
        run(args + ["-in", str(program), "-out", str(signed)], stdout=subprocess.DEVNULL)
        shutil.copyfile(signed, program)


def windows_text(source, byte_order_mark):
    """A text file as Windows shows it: CRLF line ends, optionally a UTF-8 byte-order mark."""
    text = source.read_text(encoding="utf-8").replace("\r\n", "\n").replace("\n", "\r\n")
    return ("\ufeff" if byte_order_mark else "").encode("utf-8") + text.encode("utf-8")


def package_files(folder):
    """The package's files, relative to its folder, in the order the zip and SHA256SUMS list
    them."""
    return sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file())


def write_sums(folder):
    lines = []
    for name in package_files(folder):
        if name != SUMS:
            digest = hashlib.sha256((folder / name).read_bytes()).hexdigest()
            lines.append(f"{digest}  {name}\n")
    (folder / SUMS).write_text("".join(lines), encoding="ascii", newline="\n")


def write_zip(folder, zip_path, epoch):
    """The folder as a zip under its own name: entries in sorted order, every one with the
    same time and fixed modes, nothing of the machine that made it."""
    stamp = time.gmtime(max(epoch, FALLBACK_EPOCH))[:6]
    files = package_files(folder)
    folders = sorted({str(Path(f).parent) + "/" for f in files} - {"./"})
    with zipfile.ZipFile(zip_path, "w") as archive:
        for name in [""] + sorted(files + folders):
            info = zipfile.ZipInfo(f"{folder.name}/{name}", date_time=stamp)
            info.create_system = 3  # the modes below are Unix modes
            if name == "" or name.endswith("/"):
                info.external_attr = 0o40755 << 16 | 0x10  # 0x10: a folder to DOS as well
                archive.writestr(info, b"")
            else:
                info.external_attr = 0o100644 << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, (folder / name).read_bytes(), compresslevel=9)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    parser.add_argument("--out", type=Path, default=None, help="output folder (default: dist)")
    parser.add_argument("--sign", type=Path, metavar="CERT.pfx",
                        help="sign every program with this certificate "
                             "(password in VELMO_SIGN_PASSWORD)")
    parser.add_argument("--timestamp", metavar="URL",
                        help="with --sign: have the signatures timestamped by this server")
    args = parser.parse_args()
    if args.timestamp and not args.sign:
        parser.error("--timestamp needs --sign")
    root = args.root.resolve()
    out = (args.out or root / "dist").resolve()
    certificate = args.sign.resolve() if args.sign else None
    if certificate and not certificate.is_file():
        parser.error(f"no certificate at {certificate}")

    builds = {arch: build(root, arch) for arch in ARCHITECTURES}
    version = project_version(builds.values())
    name = f"{PRODUCT}-{version}"
    folder, debug_folder, zip_path = out / name, out / f"{name}-debug", out / f"{name}.zip"
    for old in (folder, debug_folder):
        shutil.rmtree(old, ignore_errors=True)
    zip_path.unlink(missing_ok=True)

    for program in PROGRAMS:
        exe = program["target"] + ".exe"
        for arch, where in program["folders"].items():
            shipped = folder / where / exe
            debug = debug_folder / arch / (exe + ".debug")
            shipped.parent.mkdir(parents=True, exist_ok=True)
            debug.parent.mkdir(parents=True, exist_ok=True)
            split_debug(ARCHITECTURES[arch]["tools"], builds[arch] / "bin" / exe, shipped, debug)
            if certificate:
                sign(shipped, certificate, args.timestamp)

    here = Path(__file__).resolve().parent
    (folder / README).write_bytes(windows_text(here / README, byte_order_mark=True))
    (folder / NOTICES).write_bytes(windows_text(here / NOTICES, byte_order_mark=False))
    write_sums(folder)
    write_zip(folder, zip_path, source_epoch(root))

    print(f"package: {zip_path}{' (signed)' if certificate else ''}")
    for rel in package_files(folder):
        print(f"  {(folder / rel).stat().st_size:>9}  {rel}")
    print(f"  {zip_path.stat().st_size:>9}  {zip_path.name}")
    print(f"package: debug files in {debug_folder}")


if __name__ == "__main__":
    main()
