#!/usr/bin/python3
"""Builds the Release programs for x86 and x64 and makes the release package.

In the output folder (dist/ by default) it makes, for the project's version V:
  VelmoPrinterTools-V/         what users get: the programs, README.txt,
                               THIRD-PARTY-NOTICES.txt and SHA256SUMS
  VelmoPrinterTools-V.zip      that folder, with fixed order, times and modes
  VelmoPrinterTools-V-x64.msi  Windows Installer packages of the x64 and the x86 programs
  VelmoPrinterTools-V-x86.msi  (make_msi.py), for deployment to many PCs
  VelmoPrinterTools-V-debug/   the programs' debug information, one file per program under
                               x86/ and x64/, each named in its program's .gnu_debuglink
  VelmoPrinterSupportTools-V/  for support engineers only: the recording port component
  VelmoPrinterSupportTools-V.zip  (x64/ and x86/VelmoPortRecorder.dll), a sample
                               VelmoPortRecorder.ini, a Chinese README.txt and SHA256SUMS

Two runs on one commit, in any two folders, give the same bytes: the programs carry no
timestamp and no folder of the build machine, and the zip's and the MSIs' times come from
the commit (or SOURCE_DATE_EPOCH). With --sign, every program is signed before SHA256SUMS
is made, and each MSI after it is built. Without --timestamp the signatures carry the
package's source time as their signing time, so that two signed packages, with the same
certificate, are the same bytes too; a timestamped signature carries the server's time.

The printer maker's port component, when given (--port-component-x64/-x86), ships beside
the monitor of its bitness, in the zip and in that MSI, with its bytes unchanged and never
signed. It is checked first: a DLL of the right machine with the four exports, and neither
the simulated printer nor the recording port component, each of which every build marks with
an export of its own. No file of the release package (so of its zip and its MSIs) may carry
either mark, whatever its name: the recorder ships in the support tools' zip alone.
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

import pefile

import make_msi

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

# The port component, when the printer's maker gives it: its name, the functions it must
# export, and the export by which the simulated printer is known.
PORT_COMPONENT = "VelmoDotPrinterUSBPort.dll"
PORT_EXPORTS = {"OpenUSBPort", "UsbPrinterGetCmd", "UsbPrinterSetCmd", "PrinterWriteUsb"}
SIMULATOR_MARK = "VelmoSimulatedPrinter"
RECORDER_MARK = "VelmoPortRecorder"
# The support tools: the recorder of each architecture (its CMake target and file), and the
# texts shipped beside it, from packaging/support/.
SUPPORT_PRODUCT = "VelmoPrinterSupportTools"
RECORDER_TARGET = "velmo_recorder"
RECORDER_FILE = "VelmoPortRecorder.dll"
SUPPORT_TEXTS = ["README.txt", "VelmoPortRecorder.ini"]
MACHINES = {"x86": 0x14C, "x64": 0x8664}
IMAGE_FILE_DLL = 0x2000
# The read-me's step for the component, as written when the package holds none, and as
# written in its stead for the folders that hold one.
README_NO_COMPONENT = (
    "   本软件包不含 VelmoDotPrinterUSBPort.dll。请从打印机驱动中取出该文件，\n"
    "   复制到所选 VelmoPrinterStatusMonitor.exe 所在的文件夹中，与程序放在一起。\n")
README_COMPONENT = "   {folders} 文件夹中已有打印机厂商提供的 VelmoDotPrinterUSBPort.dll，与程序放在一起。\n"
README_COMPONENT_ELSEWHERE = (
    "   使用 {folders} 文件夹中的程序时，请从打印机驱动中取出该文件，\n"
    "   复制到该程序所在的文件夹中，与程序放在一起。\n")

# The times in the zip when the source is not a git checkout and SOURCE_DATE_EPOCH is unset.
FALLBACK_EPOCH = 315532800  # 1980-01-01, the earliest time a zip can hold


def run(args, **kwargs):
    subprocess.run(args, check=True, **kwargs)


def build(root, arch):
    """Configures and builds one architecture's preset, only the programs it ships."""
    preset = ARCHITECTURES[arch]["preset"]
    targets = [p["target"] for p in PROGRAMS if arch in p["folders"]] + [RECORDER_TARGET]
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


def pe_exports(pe):
    pe.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_EXPORT"]])
    if not hasattr(pe, "DIRECTORY_ENTRY_EXPORT"):
        return set()
    return {e.name.decode("latin-1") for e in pe.DIRECTORY_ENTRY_EXPORT.symbols if e.name}


def marked(path):
    """Why the file must not ship in the release package (it is the simulated printer or the
    recorder, by its export), or None; a file that is no PE image is never marked."""
    try:
        exports = pe_exports(pefile.PE(str(path), fast_load=True))
    except (OSError, pefile.PEFormatError):
        return None
    if SIMULATOR_MARK in exports:
        return f"{path} is the simulated printer, which never ships"
    if RECORDER_MARK in exports:
        return f"{path} is the recording port component, which ships only in the support tools"
    return None


def check_port_component(path, arch):
    """Why the given component cannot ship for `arch`, or None when it can."""
    try:
        pe = pefile.PE(str(path), fast_load=True)
        exports = pe_exports(pe)
    except (OSError, pefile.PEFormatError) as error:
        return f"{path} is not a Windows DLL ({error})"
    if not pe.FILE_HEADER.Characteristics & IMAGE_FILE_DLL:
        return f"{path} is not a DLL"
    if pe.FILE_HEADER.Machine != MACHINES[arch]:
        return f"{path} is not an {arch} DLL (machine {pe.FILE_HEADER.Machine:#x})"
    if marked(path):
        return marked(path)
    if PORT_EXPORTS - exports:
        return f"{path} does not export {', '.join(sorted(PORT_EXPORTS - exports))}"
    return None


def readme_text(source, version, component_folders):
    """The read-me, with this version and its MSIs' product codes, whose step for the port
    component says where the package holds it."""
    text = source.read_text(encoding="utf-8").replace("\r\n", "\n").replace("@VERSION@", version)
    for arch in ARCHITECTURES:
        text = text.replace(f"@PRODUCT_CODE_{arch.upper()}@", make_msi.product_code(arch, version))
    if not component_folders:
        return text
    if README_NO_COMPONENT not in text:
        sys.exit("package: the read-me's step for the port component has changed")
    lacking = [a for a in ARCHITECTURES if a not in component_folders]
    step = README_COMPONENT.format(folders="、".join(component_folders))
    if lacking:
        step += README_COMPONENT_ELSEWHERE.format(folders="、".join(lacking))
    return text.replace(README_NO_COMPONENT, step)


def sign(program, certificate, timestamp_url, epoch):
    """Signs the program or MSI in place with Authenticode (SHA-256). The certificate's
    password, if any, comes from VELMO_SIGN_PASSWORD. Without a timestamp server, the
    signing time is the package's source time."""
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
        else:
            args += ["-time", str(epoch)]
        run(args + ["-in", str(program), "-out", str(signed)], stdout=subprocess.DEVNULL)
        shutil.copyfile(signed, program)


def windows_text(text, byte_order_mark):
    """A text as Windows shows it: CRLF line ends, optionally a UTF-8 byte-order mark."""
    text = text.replace("\r\n", "\n").replace("\n", "\r\n")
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


def make_support_tools(builds, out, version, epoch):
    """The support tools' folder and zip: the recorder of each architecture, checked to be
    one (its machine, the four exports and its mark), with its sample settings file and
    read-me."""
    name = f"{SUPPORT_PRODUCT}-{version}"
    folder, zip_path = out / name, out / f"{name}.zip"
    shutil.rmtree(folder, ignore_errors=True)
    zip_path.unlink(missing_ok=True)
    for arch, build_dir in builds.items():
        built = build_dir / "bin" / RECORDER_FILE
        pe = pefile.PE(str(built), fast_load=True)
        missing = (PORT_EXPORTS | {RECORDER_MARK}) - pe_exports(pe)
        if pe.FILE_HEADER.Machine != MACHINES[arch] or missing:
            sys.exit(f"package: {built} is no {arch} recorder (lacks {sorted(missing)})")
        (folder / arch).mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, folder / arch / RECORDER_FILE)
    here = Path(__file__).resolve().parent / "support"
    for text in SUPPORT_TEXTS:
        (folder / text).write_bytes(windows_text((here / text).read_text(encoding="utf-8"), byte_order_mark=True))
    write_sums(folder)
    write_zip(folder, zip_path, epoch)
    return zip_path


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    parser.add_argument("--out", type=Path, default=None, help="output folder (default: dist)")
    parser.add_argument("--sign", type=Path, metavar="CERT.pfx",
                        help="sign every program with this certificate "
                             "(password in VELMO_SIGN_PASSWORD)")
    parser.add_argument("--timestamp", metavar="URL",
                        help="with --sign: have the signatures timestamped by this server")
    for arch in ARCHITECTURES:
        parser.add_argument(f"--port-component-{arch}", type=Path, metavar="DLL",
                            help=f"ship the printer maker's {arch} port component beside the {arch} monitor")
    args = parser.parse_args()
    if args.timestamp and not args.sign:
        parser.error("--timestamp needs --sign")
    root = args.root.resolve()
    out = (args.out or root / "dist").resolve()
    certificate = args.sign.resolve() if args.sign else None
    if certificate and not certificate.is_file():
        parser.error(f"no certificate at {certificate}")
    components = {}
    for arch in ARCHITECTURES:
        given = getattr(args, f"port_component_{arch}")
        if given is None:
            continue
        why = check_port_component(given, arch)
        if why:
            parser.error(f"--port-component-{arch}: {why}")
        components[arch] = given.resolve()

    builds = {arch: build(root, arch) for arch in ARCHITECTURES}
    version = project_version(builds.values())
    name = f"{PRODUCT}-{version}"
    folder, debug_folder, zip_path = out / name, out / f"{name}-debug", out / f"{name}.zip"
    for old in (folder, debug_folder):
        shutil.rmtree(old, ignore_errors=True)
    zip_path.unlink(missing_ok=True)
    for arch in ARCHITECTURES:
        (out / f"{name}-{arch}.msi").unlink(missing_ok=True)
    epoch = source_epoch(root)

    for program in PROGRAMS:
        exe = program["target"] + ".exe"
        for arch, where in program["folders"].items():
            shipped = folder / where / exe
            debug = debug_folder / arch / (exe + ".debug")
            shipped.parent.mkdir(parents=True, exist_ok=True)
            debug.parent.mkdir(parents=True, exist_ok=True)
            split_debug(ARCHITECTURES[arch]["tools"], builds[arch] / "bin" / exe, shipped, debug)
            if certificate:
                sign(shipped, certificate, args.timestamp, epoch)
    # The maker's component, as given: its own signature, if any, stays its maker's.
    for arch, component in components.items():
        shutil.copyfile(component, folder / arch / PORT_COMPONENT)

    here = Path(__file__).resolve().parent
    readme = readme_text(here / README, version, [a for a in ARCHITECTURES if a in components])
    (folder / README).write_bytes(windows_text(readme, byte_order_mark=True))
    notices = (here / NOTICES).read_text(encoding="utf-8")
    (folder / NOTICES).write_bytes(windows_text(notices, byte_order_mark=False))
    # Nothing of the package is the simulator or the recorder, under whatever name; the
    # MSIs are made from this folder too.
    refused = [why for why in map(marked, sorted(p for p in folder.rglob("*") if p.is_file())) if why]
    if refused:
        sys.exit("package: " + "; ".join(refused))
    write_sums(folder)
    write_zip(folder, zip_path, epoch)
    support_zip = make_support_tools(builds, out, version, epoch)

    msis = []
    for arch in ARCHITECTURES:
        msi = make_msi.make_msi(folder, arch, version, out / f"{name}-{arch}.msi", epoch)
        if certificate:
            sign(msi, certificate, args.timestamp, epoch)
        msis.append(msi)

    print(f"package: {zip_path}{' (signed)' if certificate else ''}")
    for rel in package_files(folder):
        print(f"  {(folder / rel).stat().st_size:>9}  {rel}")
    for made in [zip_path] + msis:
        print(f"  {made.stat().st_size:>9}  {made.name}")
    print(f"package: debug files in {debug_folder}")
    print(f"support tools: {support_zip} ({support_zip.stat().st_size} bytes)")


if __name__ == "__main__":
    main()
