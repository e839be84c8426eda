#!/usr/bin/python3
"""Checks a release package made by scripts/package, file by file.

  check_package.py [--source DIR] [--signed] [--port-component-ARCH DLL]... PACKAGE_DIR

PACKAGE_DIR is dist/VelmoPrinterTools-<version>; its zip, its debug folder and its two
Windows Installer packages lie beside it. --source names the source folder, whose path
must appear in no shipped file and no debug file. --signed expects every program and both
MSIs to carry an Authenticode signature, and none to carry one without it. The package
holds no DLL but the port components given by --port-component-x64/-x86, each with the
given bytes. Prints the programs' version resources as a table. Exits 77 (skipped) when
there is no package, 1 on any failure.
"""

import argparse
import hashlib
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile
import zlib
from pathlib import Path

import pefile

GUI, CONSOLE = 2, 3
I386, AMD64 = 0x14C, 0x8664
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
DYNAMIC_BASE, NX_COMPAT, HIGH_ENTROPY_VA = 0x40, 0x100, 0x20
RELOCS_STRIPPED = 0x1
MANIFEST_ID = 1

# What each shipped program must be. "folders": where it ships, by architecture ("" is the
# package's top folder). "manifest": the execution level and the rest of what its embedded
# manifest must ask for. "resources": when set, the exact resource types and IDs it holds.
PROGRAMS = {
    "VelmoPrinterStatusMonitor.exe": {
        "folders": {"x86": "x86", "x64": "x64"},
        "subsystem": GUI,
        "manifest": {"level": "asInvoker", "common_controls_6": True, "dpi_aware": True},
        "description": "Velmo打印机助手",
    },
    "VelmoPrinterConfig.exe": {
        "folders": {"x86": "x86", "x64": "x64"},
        "subsystem": CONSOLE,
        "manifest": {"level": "asInvoker", "ui_access": False},
        # The manifest and the version: a console tool has no icon, no dialogs.
        "resources": {RT_MANIFEST: {MANIFEST_ID}, RT_VERSION: {1}},
        "description": "Velmo打印机命令行配置工具",
    },
    "DriverLaunch.exe": {
        "folders": {"x86": ""},
        "subsystem": GUI,
        "manifest": {"level": "requireAdministrator", "ui_access": False, "dpi_aware": True},
        # One icon group 102 with its single image and the manifest: the launcher has no
        # version block and no other resources ("description": None).
        "resources": {RT_GROUP_ICON: {102}, RT_ICON: None, RT_MANIFEST: {MANIFEST_ID}},
        "description": None,
        "icon_group": (102, 32, 32),
        "no_cxx_runtime": True,
    },
}
TEXTS = ["README.txt", "THIRD-PARTY-NOTICES.txt", "SHA256SUMS"]
PORT_COMPONENT = "VelmoDotPrinterUSBPort.dll"
# The exports by which the simulated printer and the recording port component are known:
# neither ever ships in the release package. The recorder ships in the support tools alone.
SIMULATOR_MARK = "VelmoSimulatedPrinter"
RECORDER_MARK = "VelmoPortRecorder"
RECORDER_FILE = "VelmoPortRecorder.dll"
SUPPORT_FILES = ["README.txt", "SHA256SUMS", "VelmoPortRecorder.ini", "x64/" + RECORDER_FILE, "x86/" + RECORDER_FILE]
NO_COMPONENT_LINE = "本软件包不含 VelmoDotPrinterUSBPort.dll"
# What every program's version resource says besides its description and file name.
VERSION_STRINGS = {"CompanyName": "Velmo", "ProductName": "Velmo打印机工具"}
VERSION_LANGUAGE = "080404b0"  # Chinese (Simplified), UTF-16
# The Windows Installer packages beside the zip: what each must hold and show.
MSIS = {
    "x64": {"product_name": "Velmo打印机工具", "shortcut": "Velmo打印机助手",
            "program_files": "ProgramFiles64Folder", "component_bits": 256, "template": "x64;2052"},
    "x86": {"product_name": "Velmo打印机工具（32 位）", "shortcut": "Velmo打印机助手（32 位）",
            "program_files": "ProgramFilesFolder", "component_bits": 0, "template": "Intel;2052"},
}
# Never change: every version of one package must carry its package's.
UPGRADE_CODES = {"x64": "{19CDEC50-C0BE-45DA-A95E-71BAA3E634B8}", "x86": "{A72B9CB3-A779-4E46-9CD3-E6720F6A636C}"}
MSI_FILES = ["VelmoPrinterStatusMonitor.exe", "VelmoPrinterConfig.exe", "README.txt", "THIRD-PARTY-NOTICES.txt"]
MACHINES = {"x86": I386, "x64": AMD64}
# The tool's report reads a file's version and hashes it through the system's own DLLs.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "shell32.dll", "advapi32.dll",
               "msvcrt.dll", "version.dll", "bcrypt.dll"}
ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
# Marks of the C++ runtime's exception support (type names and its last-resort message).
CXX_RUNTIME_MARKS = [b"St9exception", b"terminate called", b"__gxx_personality"]


class Report:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, what, failures):
        """One named check and the list of what went wrong in it."""
        if failures:
            self.failed += 1
            print(f"FAIL {what}")
            for failure in failures:
                print(f"       {failure}")
        else:
            self.passed += 1
            print(f"ok   {what}")


def expected_programs():
    """(path in the package, architecture, expectations) of every program that ships."""
    for name, spec in PROGRAMS.items():
        for arch, folder in spec["folders"].items():
            yield (f"{folder}/{name}" if folder else name), arch, spec


def section_names(pe, data):
    """Section names as the linker meant them: a long name is stored as "/N", an offset into
    the string table that follows the COFF symbols."""
    header = pe.FILE_HEADER
    strings_at = header.PointerToSymbolTable + 18 * header.NumberOfSymbols
    names = []
    for section in pe.sections:
        raw = section.Name.rstrip(b"\0")
        if raw.startswith(b"/") and raw[1:].isdigit() and header.PointerToSymbolTable:
            start = strings_at + int(raw[1:])
            end = data.find(b"\0", start)
            raw = data[start:end if end >= 0 else len(data)]
        names.append(raw.decode("latin-1"))
    return names


def resources(pe):
    """{type: {id: [data bytes of each language]}} of the resources with numeric IDs; named
    types and entries are kept under their names."""
    found = {}
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return found
    for rtype in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        type_key = rtype.id if rtype.name is None else str(rtype.name)
        for rid in rtype.directory.entries:
            id_key = rid.id if rid.name is None else str(rid.name)
            for lang in rid.directory.entries:
                entry = lang.data.struct
                found.setdefault(type_key, {}).setdefault(id_key, []).append(
                    pe.get_data(entry.OffsetToData, entry.Size))
    return found


def check_header(pe, arch, spec):
    failures = []
    if pe.FILE_HEADER.Machine != MACHINES[arch]:
        failures.append(f"machine {pe.FILE_HEADER.Machine:#x}, not {arch}")
    if pe.OPTIONAL_HEADER.Subsystem != spec["subsystem"]:
        failures.append(f"subsystem {pe.OPTIONAL_HEADER.Subsystem}, not {spec['subsystem']}")
    if pe.FILE_HEADER.TimeDateStamp != 0:
        failures.append(f"link timestamp {pe.FILE_HEADER.TimeDateStamp}")
    flags = pe.OPTIONAL_HEADER.DllCharacteristics
    wanted = DYNAMIC_BASE | NX_COMPAT | (HIGH_ENTROPY_VA if arch == "x64" else 0)
    if flags & wanted != wanted:
        failures.append(f"DllCharacteristics {flags:#x} lacks {wanted & ~flags:#x}")
    relocations = pe.OPTIONAL_HEADER.DATA_DIRECTORY[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
    if pe.FILE_HEADER.Characteristics & RELOCS_STRIPPED or relocations.Size == 0:
        failures.append("no base relocations: the program could not be moved (no ASLR)")
    return failures


def check_manifest(pe, spec):
    manifests = resources(pe).get(RT_MANIFEST, {}).get(MANIFEST_ID, [])
    if len(manifests) != 1:
        return [f"{len(manifests)} manifests with ID {MANIFEST_ID}, not one"]
    try:
        root = ET.fromstring(manifests[0])
    except ET.ParseError as error:
        return [f"manifest is no XML: {error}"]
    want = spec["manifest"]
    failures = []
    levels = root.findall(f".//{{{ASM_V3}}}requestedExecutionLevel")
    if len(levels) != 1 or levels[0].get("level") != want["level"]:
        failures.append(f"execution level {[e.attrib for e in levels]}, not {want['level']}")
    elif "ui_access" in want and levels[0].get("uiAccess") != str(want["ui_access"]).lower():
        failures.append(f"uiAccess {levels[0].get('uiAccess')!r}")
    controls = [a for a in root.iter(f"{{{ASM_V1}}}assemblyIdentity")
                if a.get("name") == "Microsoft.Windows.Common-Controls"]
    has_controls_6 = any(a.get("version", "").startswith("6.") for a in controls)
    if has_controls_6 != want.get("common_controls_6", False):
        failures.append(f"common controls 6 {'missing' if not has_controls_6 else 'asked for'}")
    dpi = [e.text.strip().lower() for e in root.iter() if e.tag.endswith("}dpiAware") and e.text]
    if want.get("dpi_aware") and dpi != ["true"]:
        failures.append(f"dpiAware {dpi}, not true")
    return failures


def check_resources(pe, spec):
    if "resources" not in spec:
        return []
    found = resources(pe)
    failures = []
    if set(found) != set(spec["resources"]):
        failures.append(f"resource types {sorted(map(str, found))}, "
                        f"not {sorted(map(str, spec['resources']))} (no version block, nothing else)")
    for rtype, ids in spec["resources"].items():
        if ids is not None and set(found.get(rtype, {})) != ids:
            failures.append(f"type {rtype} IDs {sorted(map(str, found.get(rtype, {})))}, not {sorted(ids)}")
    if "icon_group" in spec:
        group_id, width, height = spec["icon_group"]
        groups = found.get(RT_GROUP_ICON, {}).get(group_id, [])
        if len(groups) != 1 or len(groups[0]) < 6:
            return failures + [f"icon group {group_id} missing"]
        group = groups[0]
        _, kind, count = struct.unpack_from("<HHH", group, 0)
        if kind != 1 or count != 1 or len(group) < 6 + 14:
            return failures + [f"icon group {group_id}: {count} images, not one"]
        w, h, _, _, _, bits, size, image_id = struct.unpack_from("<BBBBHHIH", group, 6)
        if (w, h) != (width, height) or bits != 32:
            failures.append(f"icon image {w}x{h} with {bits} bits, not {width}x{height} in 32")
        images = found.get(RT_ICON, {})
        if list(images) != [image_id] or len(images[image_id][0]) != size:
            failures.append(f"icon images {sorted(images)}, not the one image {image_id}")
    return failures


def version_info(pe):
    """(file version "a.b.c.d", product version, {language: {name: text}}) of the program's
    version resource, or None."""
    if not hasattr(pe, "VS_FIXEDFILEINFO") or not hasattr(pe, "FileInfo"):
        return None
    fixed = pe.VS_FIXEDFILEINFO[0]

    def dotted(ms, ls):
        return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"

    tables = {}
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                tables[table.LangID.decode().lower()] = {k.decode(): v.decode() for k, v in table.entries.items()}
    return (dotted(fixed.FileVersionMS, fixed.FileVersionLS),
            dotted(fixed.ProductVersionMS, fixed.ProductVersionLS), tables)


def check_version(pe, name, spec, version):
    info = version_info(pe)
    if spec["description"] is None:
        return [] if info is None else ["a version resource, where the program has none"]
    if info is None:
        return ["no version resource"]
    file_version, product_version, tables = info
    numbers = version + ".0"
    failures = []
    if (file_version, product_version) != (numbers, numbers):
        failures.append(f"fixed versions {file_version} and {product_version}, not {numbers}")
    if list(tables) != [VERSION_LANGUAGE]:
        return failures + [f"string tables {list(tables)}, not {VERSION_LANGUAGE} alone"]
    strings = tables[VERSION_LANGUAGE]
    want = dict(VERSION_STRINGS, FileDescription=spec["description"], OriginalFilename=name,
                FileVersion=version, ProductVersion=version)
    for key, text in want.items():
        if strings.get(key) != text:
            failures.append(f"{key} {strings.get(key)!r}, not {text!r}")
    if not strings.get("LegalCopyright"):
        failures.append("no LegalCopyright")
    return failures


def print_version_table(rows):
    """The version resources of the packaged programs, one line each."""
    keys = ["FileVersion", "ProductVersion", "CompanyName", "ProductName", "FileDescription",
            "OriginalFilename", "LegalCopyright"]
    print("version resources:")
    print("  " + " | ".join(["file"] + keys))
    for rel, info in rows:
        strings = next(iter(info[2].values()), {}) if info else {}
        print("  " + " | ".join([rel] + [strings.get(k, "-") for k in keys]))


def check_imports(pe):
    failures = []
    for attr in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT"):
        for entry in getattr(pe, attr, []):
            dll = entry.dll.decode("latin-1").lower()
            if dll not in SYSTEM_DLLS:
                failures.append(f"imports from {dll}")
    return failures


def check_sections(pe, data, debug_folder):
    failures = []
    names = section_names(pe, data)
    debug_sections = [n for n in names if n.startswith(".debug")]
    if debug_sections:
        failures.append(f"debug sections {debug_sections}")
    if pe.FILE_HEADER.NumberOfSymbols:
        failures.append(f"a COFF symbol table of {pe.FILE_HEADER.NumberOfSymbols} symbols")
    links = [s for s, n in zip(pe.sections, names) if n == ".gnu_debuglink"]
    if len(links) != 1:
        return failures + [f"{len(links)} .gnu_debuglink sections, not one ({names})"]
    link = links[0].get_data()[:links[0].Misc_VirtualSize]
    name = link.split(b"\0", 1)[0].decode("latin-1")
    crc_at = (len(name) + 1 + 3) // 4 * 4
    debug_file = debug_folder / name
    if not debug_file.is_file():
        return failures + [f"its debug file {debug_file} is missing"]
    (crc,) = struct.unpack_from("<I", link, crc_at)
    debug_data = debug_file.read_bytes()
    if zlib.crc32(debug_data) != crc:
        failures.append(f"{debug_file.name} does not match the program's .gnu_debuglink CRC")
    debug_pe = pefile.PE(data=debug_data, fast_load=True)
    if ".debug_info" not in section_names(debug_pe, debug_data):
        failures.append(f"{debug_file.name} holds no .debug_info")
    return failures


def check_signature(pe, signed):
    security = pe.OPTIONAL_HEADER.DATA_DIRECTORY[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]]
    if signed and security.Size == 0:
        return ["not signed"]
    if not signed and security.Size != 0:
        return ["signed, but the package was made without --sign"]
    return []


def machine_paths(source):
    """Byte patterns of the build machine's folders as they could stand in a file."""
    if source is None:
        return []
    text = str(source.resolve())
    windows = "Z:" + text.replace("/", "\\")
    return [form.encode(codec) for form in (text, windows) for codec in ("utf-8", "utf-16-le")]


def check_no_paths(data, patterns):
    return [f"holds the build machine's path {p!r}" for p in patterns if p in data]


def check_windows_text(path, needed):
    """A text for Notepad: UTF-8 with a byte-order mark, CRLF line ends, naming what it must.
    Its failures and its text."""
    failures = []
    data = path.read_bytes()
    if not data.startswith(b"\xef\xbb\xbf"):
        failures.append(f"{path.name} has no UTF-8 byte-order mark")
    try:
        text = data.decode("utf-8-sig")
    except UnicodeDecodeError as error:
        return failures + [f"{path.name} is not UTF-8: {error}"], ""
    if "\n" in text.replace("\r\n", ""):
        failures.append(f"{path.name} has line ends other than CRLF")
    failures += [f"{path.name} does not mention {n}" for n in needed if n not in text]
    return failures, text


def check_texts(folder, holds_component):
    failures, text = check_windows_text(folder / "README.txt", [
        "VelmoDotPrinterUSBPort.dll", "VelmoPrinterInstall", "DriverLaunch.exe", "VelmoPrinterConfig.exe", "x64",
        "x86", "打印机", "msiexec"])
    if (NO_COMPONENT_LINE in text) == holds_component:
        failures.append(f"README.txt {'says' if holds_component else 'does not say'} {NO_COMPONENT_LINE!r}")
    notices = (folder / "THIRD-PARTY-NOTICES.txt").read_text(encoding="utf-8")
    for needed in ["mingw-w64", "winpthreads", "GCC Runtime Library Exception"]:
        if needed not in notices:
            failures.append(f"THIRD-PARTY-NOTICES.txt does not name {needed}")
    return failures


def check_contents(folder, expected):
    present = sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file())
    failures = []
    if present != sorted(expected):
        failures.append(f"extra: {sorted(set(present) - set(expected))}, "
                        f"missing: {sorted(set(expected) - set(present))}")
    sums = {}
    for line in (folder / "SHA256SUMS").read_text(encoding="ascii").splitlines():
        digest, _, name = line.partition("  ")
        sums[name] = digest
    if sorted(sums) != sorted(n for n in present if n != "SHA256SUMS"):
        failures.append(f"SHA256SUMS lists {sorted(sums)}")
    for name, digest in sums.items():
        path = folder / name
        if path.is_file() and hashlib.sha256(path.read_bytes()).hexdigest() != digest:
            failures.append(f"SHA256SUMS does not match {name}")
    return failures


def check_zip(folder, zip_path):
    if not zip_path.is_file():
        return [f"no zip at {zip_path}"]
    failures = []
    top = folder.name + "/"
    with zipfile.ZipFile(zip_path) as archive:
        infos = archive.infolist()
        names = [i.filename for i in infos]
        if names != sorted(names) or not names or names[0] != top:
            failures.append(f"entries not in sorted order under {top}: {names}")
        files = sorted(n[len(top):] for n in names if not n.endswith("/"))
        in_folder = sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*") if p.is_file())
        if files != in_folder:
            failures.append(f"zip holds {files}, the folder {in_folder}")
        if len({i.date_time for i in infos}) != 1:
            failures.append("entries with different times")
        for info in infos:
            mode = info.external_attr >> 16
            want = 0o40755 if info.is_dir() else 0o100644
            if info.create_system != 3 or mode != want:
                failures.append(f"{info.filename}: mode {mode:o}, not {want:o}")
            if info.extra:
                failures.append(f"{info.filename}: extra fields {info.extra!r}")
            if not info.is_dir():
                rel = info.filename[len(top):]
                if (folder / rel).is_file() and archive.read(info) != (folder / rel).read_bytes():
                    failures.append(f"{rel} in the zip differs from the folder's")
    return failures


def msi_table(msi, table):
    """The rows of one table of an MSI as dicts, read with msitools (texts in UTF-8)."""
    out = subprocess.run(["msiinfo", "export", str(msi), table], check=True, capture_output=True).stdout
    lines = out.decode("utf-8").split("\r\n" if b"\r\n" in out else "\n")
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]


def check_msi(msi, arch, folder, version, components, signed):
    want = MSIS[arch]
    if not msi.is_file():
        return [f"missing"]
    failures = []
    properties = {r["Property"]: r["Value"] for r in msi_table(msi, "Property")}
    for key, value in {"ProductName": want["product_name"], "Manufacturer": "Velmo", "ProductVersion": version,
                       "UpgradeCode": UPGRADE_CODES[arch], "ALLUSERS": "1", "ARPNOMODIFY": "1",
                       "ARPNOREPAIR": "1"}.items():
        if properties.get(key) != value:
            failures.append(f"property {key} {properties.get(key)!r}, not {value!r}")
    if not re.fullmatch(r"\{[0-9A-F-]{36}\}", properties.get("ProductCode", "")):
        failures.append(f"ProductCode {properties.get('ProductCode')!r}")
    names = MSI_FILES + ([PORT_COMPONENT] if arch in components else [])
    files = {r["FileName"].split("|")[-1]: r for r in msi_table(msi, "File")}
    if sorted(files) != sorted(names):
        failures.append(f"files {sorted(files)}, not {sorted(names)}")
    for name, row in files.items():
        source = folder / (name if name.endswith(".txt") else f"{arch}/{name}")
        if source.is_file() and int(row["FileSize"]) != source.stat().st_size:
            failures.append(f"{name}: {row['FileSize']} bytes, the folder's {source.stat().st_size}")
        info = version_info(pefile.PE(str(source), fast_load=False)) if name.endswith(".exe") else None
        if name.endswith(".exe") and (not info or row["Version"] != info[0]):
            failures.append(f"{name}: version {row['Version']!r} in the File table, the program's {info and info[0]}")
    for row in msi_table(msi, "Component"):
        if int(row["Attributes"]) & 256 != want["component_bits"]:
            failures.append(f"component {row['Component']}: attributes {row['Attributes']}")
    directories = {r["Directory"]: r for r in msi_table(msi, "Directory")}
    path, at = [], "INSTALLDIR"
    while at in directories and len(path) < 8:
        path.append(directories[at]["DefaultDir"])
        at = directories[at]["Directory_Parent"]
    if path[:3] != ["VelmoPrinterTools", "Velmo", "."] or directories.get("VelmoFolder", {}).get(
            "Directory_Parent") != want["program_files"]:
        failures.append(f"installs into {path} under {directories.get('VelmoFolder')}")
    shortcuts = msi_table(msi, "Shortcut")
    if [(r["Name"].split("|")[-1], r["Target"], r["Directory_"]) for r in shortcuts] != [
            (want["shortcut"], "[#Monitor]", "ProgramMenuFolder")]:
        failures.append(f"shortcuts {shortcuts}")
    sequence = {r["Action"] for r in msi_table(msi, "InstallExecuteSequence")}
    if "RemoveExistingProducts" not in sequence:
        failures.append("no RemoveExistingProducts: no upgrade in place")
    if not any(r["Condition"] == "NOT WIX_DOWNGRADE_DETECTED" for r in msi_table(msi, "LaunchCondition")):
        failures.append("no condition against a downgrade")
    summary = subprocess.run(["msiinfo", "suminfo", str(msi)], check=True, capture_output=True, text=True).stdout
    if f"Template: {want['template']}" not in summary:
        failures.append(f"summary template not {want['template']}")
    streams = subprocess.run(["msiinfo", "streams", str(msi)], check=True, capture_output=True,
                             text=True).stdout.split()
    if signed != ("\x05DigitalSignature" in streams):
        failures.append("not signed" if signed else "signed, but the package was made without --sign")
    return failures


def pe_exports(pe):
    pe.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_EXPORT"]])
    if not hasattr(pe, "DIRECTORY_ENTRY_EXPORT"):
        return set()
    return {e.name.decode("latin-1") for e in pe.DIRECTORY_ENTRY_EXPORT.symbols if e.name}


def marks(data):
    """The marks of a file that never ships in the release package: the simulator's and the
    recorder's exports."""
    try:
        return pe_exports(pefile.PE(data=data, fast_load=True)) & {SIMULATOR_MARK, RECORDER_MARK}
    except pefile.PEFormatError:
        return set()


def check_unmarked(folder, zip_path):
    """No file of the folder or of its zip (whose files the MSIs hold too) is the simulated
    printer or the recorder, under any name."""
    failures = [f"{p.relative_to(folder)} exports {sorted(marks(p.read_bytes()))}"
                for p in sorted(folder.rglob("*")) if p.is_file() and marks(p.read_bytes())]
    if zip_path.is_file():
        with zipfile.ZipFile(zip_path) as archive:
            failures += [f"{i.filename} in the zip exports {sorted(marks(archive.read(i)))}"
                         for i in archive.infolist() if not i.is_dir() and marks(archive.read(i))]
    return failures


def check_support_tools(folder, paths):
    """The support tools' folder and zip: the recorder of each architecture with the four
    exports and its mark, the sample settings file and the Chinese read-me."""
    if not folder.is_dir():
        return [f"no support tools at {folder}"]
    failures = check_contents(folder, SUPPORT_FILES) + check_zip(folder, folder.parent / (folder.name + ".zip"))
    for arch, machine in MACHINES.items():
        path = folder / arch / RECORDER_FILE
        if not path.is_file():
            continue
        data = path.read_bytes()
        pe = pefile.PE(data=data)
        exports = pe_exports(pe)
        if pe.FILE_HEADER.Machine != machine or not pe.FILE_HEADER.Characteristics & 0x2000:
            failures.append(f"{arch}/{RECORDER_FILE} is not an {arch} DLL")
        missing = {"OpenUSBPort", "UsbPrinterGetCmd", "UsbPrinterSetCmd", "PrinterWriteUsb", RECORDER_MARK} - exports
        failures += [f"{arch}/{RECORDER_FILE} does not export {sorted(missing)}"] if missing else []
        failures += [f"{arch}/{RECORDER_FILE} {f}" for f in check_imports(pe) + check_no_paths(data, paths)]
    readme, _ = check_windows_text(folder / "README.txt", [
        "VelmoDotPrinterUSBPort.dll", "VelmoPortRecorder.ini", "%LOCALAPPDATA%\\Velmo\\traces", "x64", "x86", "卸载"])
    ini, _ = check_windows_text(folder / "VelmoPortRecorder.ini", [
        "[VelmoPortRecorder]", "Component=", "TraceFolder=", "MaxFolderBytes="])
    return failures + readme + ini


def check_component(path, arch, given):
    """A port component in the package: the given bytes, unchanged and unsigned by us."""
    if not path.is_file():
        return ["missing"]
    failures = []
    if path.read_bytes() != given.read_bytes():
        failures.append(f"not the bytes of {given}")
    if pefile.PE(str(path), fast_load=True).FILE_HEADER.Machine != MACHINES[arch]:
        failures.append(f"not an {arch} DLL")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("package", type=Path)
    parser.add_argument("--source", type=Path)
    parser.add_argument("--signed", action="store_true")
    for arch in MACHINES:
        parser.add_argument(f"--port-component-{arch}", type=Path, metavar="DLL")
    args = parser.parse_args()
    components = {arch: getattr(args, f"port_component_{arch}") for arch in MACHINES
                  if getattr(args, f"port_component_{arch}")}
    folder = args.package.resolve()
    if not folder.is_dir():
        print(f"skipped: no package at {folder}")
        return 77
    zip_path = folder.parent / (folder.name + ".zip")
    debug_root = folder.parent / (folder.name + "-debug")
    paths = machine_paths(args.source)
    report = Report()

    programs = list(expected_programs())
    # No DLL, but a port component given for the package.
    shipped_components = [f"{arch}/{PORT_COMPONENT}" for arch in components]
    report.check("contents and SHA256SUMS",
                 check_contents(folder, [p for p, _, _ in programs] + TEXTS + shipped_components))
    report.check("zip", check_zip(folder, zip_path))
    report.check("neither the simulated printer nor the recorder, by any name, in the folder or the zip",
                 check_unmarked(folder, zip_path))
    report.check("README.txt and THIRD-PARTY-NOTICES.txt", check_texts(folder, bool(components)))
    for arch, given in components.items():
        report.check(f"{arch}/{PORT_COMPONENT}: the given component", check_component(
            folder / arch / PORT_COMPONENT, arch, given))
    version = folder.name.rpartition("-")[2]
    versions = []
    for rel, arch, spec in programs:
        path = folder / rel
        if not path.is_file():
            report.check(rel, [f"missing"])
            continue
        data = path.read_bytes()
        pe = pefile.PE(data=data)
        debug_folder = debug_root / arch
        report.check(f"{rel}: machine, subsystem, no timestamp, ASLR, NX", check_header(pe, arch, spec))
        report.check(f"{rel}: manifest", check_manifest(pe, spec))
        report.check(f"{rel}: resources", check_resources(pe, spec))
        report.check(f"{rel}: version resource {version if spec['description'] else '(none)'}",
                     check_version(pe, path.name, spec, version))
        versions.append((rel, version_info(pe)))
        report.check(f"{rel}: imports only system DLLs", check_imports(pe))
        report.check(f"{rel}: stripped, linked to its debug file", check_sections(pe, data, debug_folder))
        report.check(f"{rel}: {'signed' if args.signed else 'unsigned'}", check_signature(pe, args.signed))
        debug_file = debug_folder / (path.name + ".debug")
        debug_data = debug_file.read_bytes() if debug_file.is_file() else b""
        report.check(f"{rel}: no path of the build machine, nor in its debug file",
                     check_no_paths(data, paths) + check_no_paths(debug_data, paths))
        if spec.get("no_cxx_runtime"):
            report.check(f"{rel}: no C++ runtime",
                         [f"carries {m!r}" for m in CXX_RUNTIME_MARKS if m in data])
    for arch in MSIS:
        msi = folder.parent / f"{folder.name}-{arch}.msi"
        report.check(f"{msi.name}: tables, files, shortcut, upgrade, {'signed' if args.signed else 'unsigned'}",
                     check_msi(msi, arch, folder, version, components, args.signed))
    support = folder.parent / folder.name.replace("VelmoPrinterTools-", "VelmoPrinterSupportTools-")
    report.check(f"{support.name}: the recorders, the settings file, the read-me, the zip",
                 check_support_tools(support, paths))
    print_version_table(versions)
    print(f"package check: {report.passed} passed, {report.failed} failed")
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
