#!/usr/bin/python3
"""Makes a Windows Installer package of one architecture's programs from the release folder.

    make_msi.py FOLDER ARCH VERSION OUT.msi [--epoch SECONDS]

FOLDER is the release folder (VelmoPrinterTools-<version>/); the package takes ARCH's
monitor and VelmoPrinterConfig from its ARCH/ folder (with the port component when one
lies there), and its README.txt and THIRD-PARTY-NOTICES.txt. It installs them per machine
into Program Files\\Velmo\\VelmoPrinterTools, with a Start-menu shortcut to the monitor and
an entry in "Programs and Features" without Modify or Repair. A higher VERSION replaces an
installed lower one (same UpgradeCode, MajorUpgrade); a lower one is refused.

The same files, VERSION and epoch give the same bytes: the ProductCode comes from the
architecture and the version, the PackageCode from the content, the summary's times and
the cabinet's file times from the epoch (the package's source time).

wixl builds the tables; msitools' msibuild then fixes what wixl cannot say:
  - the Chinese texts (wixl loses them): the source is ASCII, the texts go in afterwards
    over a code page of 936 (_ForceCodepage);
  - the shortcut, which wixl always advertises, is made to point at the monitor's file;
  - each program's version in the File table, which wixl leaves empty;
  - the summary: the PackageCode, the template's language, and the times.
"""

import argparse
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import uuid
from pathlib import Path

import pefile

PRODUCT = "VelmoPrinterTools"
MANUFACTURER = "Velmo"
LANGUAGE = 2052  # Chinese (Simplified)
CODEPAGE = 936

# Every name of a Velmo package's codes is derived in this namespace. The UpgradeCodes
# never change: they tie every version of one package together.
NAMESPACE = uuid.UUID("70ce43e3-36d9-4294-bfae-4307fe23dfe3")
ARCHITECTURES = {
    "x64": {
        "upgrade_code": "{19CDEC50-C0BE-45DA-A95E-71BAA3E634B8}",
        "program_files": "ProgramFiles64Folder",
        "win64": "yes",
        "platform": "x64",
        "product_name": "Velmo打印机工具",
        "shortcut_name": "Velmo打印机助手",
    },
    "x86": {
        "upgrade_code": "{A72B9CB3-A779-4E46-9CD3-E6720F6A636C}",
        "program_files": "ProgramFilesFolder",
        "win64": "no",
        "platform": "Intel",
        "product_name": "Velmo打印机工具（32 位）",
        "shortcut_name": "Velmo打印机助手（32 位）",
    },
}
# What the package installs, by its key in the File table: the file's name, and where it
# comes from in the release folder ({arch} is the architecture's folder).
FILES = [
    ("Monitor", "VelmoPrinterStatusMonitor.exe", "{arch}/VelmoPrinterStatusMonitor.exe"),
    ("Config", "VelmoPrinterConfig.exe", "{arch}/VelmoPrinterConfig.exe"),
    ("PortComponent", "VelmoDotPrinterUSBPort.dll", "{arch}/VelmoDotPrinterUSBPort.dll"),  # only when given
    ("Readme", "README.txt", "README.txt"),
    ("Notices", "THIRD-PARTY-NOTICES.txt", "THIRD-PARTY-NOTICES.txt"),
]
SHORTCUT_TARGET = "Monitor"
DOWNGRADE_MESSAGE = "已安装更新版本的Velmo打印机工具，安装程序不会替换它。"


def guid(*parts):
    return "{" + str(uuid.uuid5(NAMESPACE, "/".join(parts))).upper() + "}"


def product_code(arch, version):
    return guid("product", arch, version)


def sql(text):
    return "'" + text.replace("'", "''") + "'"


def file_version(path, name):
    """The program's own version ("1.1.0.0") from its version resource, or None."""
    if Path(name).suffix.lower() not in (".exe", ".dll"):
        return None
    pe = pefile.PE(str(path), fast_load=True)
    pe.parse_data_directories([pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    if not hasattr(pe, "VS_FIXEDFILEINFO"):
        return None
    info = pe.VS_FIXEDFILEINFO[0]
    ms, ls = info.FileVersionMS, info.FileVersionLS
    return f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"


def wix_source(arch, version, files):
    """The package as WiX source, ASCII only: the Chinese texts go in afterwards."""
    spec = ARCHITECTURES[arch]
    win64 = spec["win64"]
    components = "\n".join(
        f'            <Component Id="{key}" Guid="{guid("component", arch, key)}" Win64="{win64}">\n'
        f'              <File Id="{key}" Name="{name}" Source="{key}" KeyPath="yes"/>\n'
        f'            </Component>'
        for key, name in files)
    refs = "\n".join(f'      <ComponentRef Id="{key}"/>' for key, _ in files)
    return f'''<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="{product_code(arch, version)}" Name="{PRODUCT}" Language="{LANGUAGE}" Version="{version}"
           Manufacturer="{MANUFACTURER}" UpgradeCode="{spec["upgrade_code"]}">
    <Package Id="{{00000000-0000-0000-0000-000000000000}}" InstallerVersion="500" Compressed="yes"
             InstallScope="perMachine" Description="{PRODUCT}" Manufacturer="{MANUFACTURER}"/>
    <MajorUpgrade DowngradeErrorMessage="downgrade"/>
    <Media Id="1" Cabinet="VelmoPrinterTools.cab" EmbedCab="yes"/>
    <Property Id="ARPNOMODIFY" Value="1"/>
    <Property Id="ARPNOREPAIR" Value="1"/>
    <Property Id="REBOOT" Value="ReallySuppress"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="{spec["program_files"]}">
        <Directory Id="VelmoFolder" Name="Velmo">
          <Directory Id="INSTALLDIR" Name="VelmoPrinterTools">
{components}
          </Directory>
        </Directory>
      </Directory>
      <Directory Id="ProgramMenuFolder">
        <Component Id="Shortcut" Guid="{guid("component", arch, "Shortcut")}" Win64="{win64}">
          <Shortcut Id="MonitorShortcut" Name="Monitor" Target="[#{SHORTCUT_TARGET}]" WorkingDirectory="INSTALLDIR"/>
          <RegistryValue Root="HKLM" Key="Software\\Velmo\\VelmoPrinterTools\\{arch}" Name="Shortcut" Type="integer"
                         Value="1" KeyPath="yes"/>
        </Component>
      </Directory>
    </Directory>
    <Feature Id="Main" Level="1" Title="{PRODUCT}">
{refs}
      <ComponentRef Id="Shortcut"/>
    </Feature>
  </Product>
</Wix>
'''


def msibuild(msi, *args):
    subprocess.run(["msibuild", str(msi), *args], check=True)


# -- The summary information stream, patched in place in the compound file. --------------

FREE, END = 0xFFFFFFFF, 0xFFFFFFFE
SUMMARY_STREAM = "\x05SummaryInformation"
PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM = 9, 12, 13
VT_LPSTR, VT_FILETIME = 30, 64


def _stream_offsets(data, name):
    """The byte offsets in the compound file `data` of each byte of the stream `name`."""
    sector = 1 << struct.unpack_from("<H", data, 0x1E)[0]
    mini = 1 << struct.unpack_from("<H", data, 0x20)[0]
    first_dir, cutoff, first_minifat, minifat_count, first_difat, difat_count = (
        struct.unpack_from("<I", data, off)[0] for off in (0x30, 0x38, 0x3C, 0x40, 0x44, 0x48))
    fat_sectors = [s for s in struct.unpack_from("<109I", data, 0x4C) if s not in (FREE, END)]
    difat = first_difat
    for _ in range(difat_count):
        entries = struct.unpack_from(f"<{sector // 4}I", data, (difat + 1) * sector)
        fat_sectors += [s for s in entries[:-1] if s not in (FREE, END)]
        difat = entries[-1]
    fat = []
    for s in fat_sectors:
        fat += struct.unpack_from(f"<{sector // 4}I", data, (s + 1) * sector)

    def chain(start, table):
        out, seen = [], set()
        while start < len(table) and start not in seen and start not in (FREE, END):
            seen.add(start)
            out.append(start)
            start = table[start]
        return out

    def sector_offsets(start):
        return [(s + 1) * sector + i for s in chain(start, fat) for i in range(sector)]

    directory = sector_offsets(first_dir)
    entries = []
    for at in range(0, len(directory), 128):
        raw = bytes(data[o] for o in directory[at:at + 128])
        length = struct.unpack_from("<H", raw, 64)[0]
        entries.append((raw[:max(length - 2, 0)].decode("utf-16-le", "replace"),
                        struct.unpack_from("<I", raw, 116)[0], struct.unpack_from("<I", raw, 120)[0]))
    found = [e for e in entries if e[0] == name]
    if not found:
        sys.exit(f"make_msi: no {name!r} stream in the package")
    _, start, size = found[0]
    if size >= cutoff:
        return sector_offsets(start)[:size]
    minifat = []
    for s in chain(first_minifat, fat)[:minifat_count]:
        minifat += struct.unpack_from(f"<{sector // 4}I", data, (s + 1) * sector)
    mini_stream = sector_offsets(entries[0][1])
    return [mini_stream[m * mini + i] for m in chain(start, minifat) for i in range(mini)][:size]


def patch_summary(msi, package_code, filetime):
    """Sets the summary's PackageCode (a GUID of the same length) and both times in place."""
    data = bytearray(msi.read_bytes())
    where = _stream_offsets(data, SUMMARY_STREAM)
    stream = bytearray(data[o] for o in where)
    section = struct.unpack_from("<I", stream, 44)[0]
    count = struct.unpack_from("<I", stream, section + 4)[0]
    done = set()
    for i in range(count):
        pid, offset = struct.unpack_from("<II", stream, section + 8 + 8 * i)
        at = section + offset
        kind = struct.unpack_from("<I", stream, at)[0]
        if pid in (PID_CREATE_DTM, PID_LASTSAVE_DTM) and kind == VT_FILETIME:
            struct.pack_into("<Q", stream, at + 4, filetime)
            done.add(pid)
        elif pid == PID_REVNUMBER and kind == VT_LPSTR:
            length = struct.unpack_from("<I", stream, at + 4)[0]
            code = package_code.encode("ascii") + b"\0"
            if length != len(code):
                sys.exit(f"make_msi: the PackageCode takes {length} bytes, not {len(code)}")
            stream[at + 8:at + 8 + length] = code
            done.add(pid)
    if done != {PID_REVNUMBER, PID_CREATE_DTM, PID_LASTSAVE_DTM}:
        sys.exit(f"make_msi: the summary lacks properties {sorted({9, 12, 13} - done)}")
    for o, b in zip(where, stream):
        data[o] = b
    msi.write_bytes(bytes(data))


def filetime_of(epoch):
    return (epoch + 11644473600) * 10_000_000


def make_msi(folder, arch, version, out, epoch):
    folder, out = Path(folder), Path(out)
    spec = ARCHITECTURES[arch]
    with tempfile.TemporaryDirectory() as scratch:
        scratch = Path(scratch)
        files = []
        for key, name, source in FILES:
            path = folder / source.format(arch=arch)
            if not path.is_file():
                if key == "PortComponent":
                    continue
                sys.exit(f"make_msi: {path} is missing")
            # The cabinet keeps each file's time: the package's source time.
            shutil.copyfile(path, scratch / key)
            os.utime(scratch / key, (epoch, epoch))
            files.append((key, name))
        (scratch / "package.wxs").write_text(wix_source(arch, version, files), encoding="ascii")
        msi = scratch / "package.msi"
        subprocess.run(["wixl", "-a", "x64" if arch == "x64" else "x86", "-o", str(msi), "package.wxs"],
                       cwd=scratch, check=True)

        (scratch / "_ForceCodepage.idt").write_bytes(f"\r\n\r\n{CODEPAGE}\t_ForceCodepage\r\n".encode("ascii"))
        msibuild(msi, "-i", str(scratch / "_ForceCodepage.idt"))
        queries = [
            f"UPDATE `Property` SET `Value` = {sql(spec['product_name'])} WHERE `Property` = 'ProductName'",
            # Not advertised: the shortcut starts the installed file itself.
            f"UPDATE `Shortcut` SET `Name` = {sql('VELMO|' + spec['shortcut_name'])}, "
            f"`Target` = '[#{SHORTCUT_TARGET}]' WHERE `Shortcut` = 'MonitorShortcut'",
            # The message of a refused downgrade, in Chinese (under /qn only the log shows it).
            f"UPDATE `LaunchCondition` SET `Description` = {sql(DOWNGRADE_MESSAGE)} "
            f"WHERE `Condition` = 'NOT WIX_DOWNGRADE_DETECTED'",
        ]
        for key, name in files:
            version_of = file_version(scratch / key, name)
            if version_of:
                queries.append(f"UPDATE `File` SET `Version` = '{version_of}', `Language` = '{LANGUAGE}' "
                               f"WHERE `File` = '{key}'")
        for query in queries:
            msibuild(msi, "-q", query)
        msibuild(msi, "-s", PRODUCT, MANUFACTURER, f"{spec['platform']};{LANGUAGE}",
                 "{00000000-0000-0000-0000-000000000000}")

        # The PackageCode names this very content: a hash of the package with the code left
        # out and the times fixed.
        patch_summary(msi, "{00000000-0000-0000-0000-000000000000}", filetime_of(epoch))
        digest = hashlib.sha256(msi.read_bytes()).hexdigest()
        patch_summary(msi, guid("package", digest), filetime_of(epoch))
        out.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(msi, out)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", type=Path)
    parser.add_argument("arch", choices=sorted(ARCHITECTURES))
    parser.add_argument("version")
    parser.add_argument("out", type=Path)
    parser.add_argument("--epoch", type=int, default=315532800)
    args = parser.parse_args()
    if not re.fullmatch(r"\d+\.\d+\.\d+", args.version):
        parser.error(f"a version is three numbers, not {args.version!r}")
    print(make_msi(args.folder, args.arch, args.version, args.out, args.epoch))


if __name__ == "__main__":
    main()
