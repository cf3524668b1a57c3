#!/usr/bin/env python3
"""Reads back what Windows reads from motor-panel.exe before it runs a line of it.

check_resources.py WRESTOOL PROGRAM.exe VERSION ARCH (x64 or x86) fails unless:
- the program file is for ARCH;
- its manifest asks for common controls 6, runs asInvoker, names Windows 7 to 11 and declares
  DPI awareness (per monitor where Windows offers version 2, else the system DPI), for this
  architecture;
- its version resource carries VERSION, as numbers and as texts, with a Chinese and an English
  string table;
- its application icon holds images of 16, 24, 32, 48 and 256 pixels.
"""
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

WINDOWS_7_TO_11 = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # Windows 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # Windows 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # Windows 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # Windows 10 and 11
}
ICON_SIZES = {16, 24, 32, 48, 256}
MACHINES = {"x64": 0x8664, "x86": 0x14C}
MANIFEST_ARCH = {"x64": "amd64", "x86": "x86"}

failures = []


def check(condition, what):
    print(("ok: " if condition else "FAILED: ") + what)
    if not condition:
        failures.append(what)


def resource(wrestool, program, kind):
    return subprocess.run([wrestool, "-x", "--raw", "--type=" + kind, "--name=1", program],
                          check=True, capture_output=True).stdout


def check_machine(program, arch):
    with open(program, "rb") as f:
        image = f.read(4096)
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    check(image[pe:pe + 4] == b"PE\0\0", "a PE file")
    machine = struct.unpack_from("<H", image, pe + 4)[0]
    check(machine == MACHINES[arch], f"built for {arch} (machine {machine:#x})")


def check_manifest(xml, arch):
    root = ElementTree.fromstring(xml)
    elements = list(root.iter())

    def named(local):
        return [e for e in elements if e.tag.rsplit("}", 1)[-1] == local]

    identities = named("assemblyIdentity")
    check(any(e.get("name") == "Microsoft.Windows.Common-Controls" and
              e.get("version") == "6.0.0.0" for e in identities), "common controls 6")
    check(any(e.get("processorArchitecture") == MANIFEST_ARCH[arch] for e in identities),
          f"manifest for {MANIFEST_ARCH[arch]}")
    levels = [e.get("level") for e in named("requestedExecutionLevel")]
    check(levels == ["asInvoker"], f"asInvoker (levels {levels})")
    systems = {e.get("Id", "").lower() for e in named("supportedOS")}
    check(WINDOWS_7_TO_11 <= systems, "supportedOS Windows 7, 8, 8.1, 10 and 11")
    aware = [(e.text or "").strip().lower() for e in named("dpiAware")]
    check(aware == ["true"], f"DPI aware, system DPI before Windows 10 ({aware})")
    awareness = [(e.text or "").replace(" ", "").lower() for e in named("dpiAwareness")]
    check(awareness == ["permonitorv2,system"],
          f"each display's DPI from Windows 10 1703, else the system's ({awareness})")


def version_blocks(data, at=0):
    """The VS_VERSIONINFO tree: (key, value bytes, value is text, children) from `at`."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if is_text else value_length
    value = data[value_at:value_at + value_size]
    children = []
    child = (value_at + value_size + 3) & ~3
    while child < end:
        block = version_blocks(data, child)
        children.append(block)
        child = (child + struct.unpack_from("<H", data, child)[0] + 3) & ~3
    return key, value, bool(is_text), children


def check_version(data, version):
    key, fixed, _, children = version_blocks(data)
    check(key == "VS_VERSION_INFO", "a version resource")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    check(signature == 0xFEEF04BD, "its fixed part")
    major, minor, patch = (int(p) for p in version.split("."))
    numbers = (major << 16 | minor, patch << 16)
    check((file_ms, file_ls) == numbers, f"file version {version}.0")
    check((product_ms, product_ls) == numbers, f"product version {version}.0")
    tables = {}
    for child_key, _, _, grandchildren in children:
        if child_key != "StringFileInfo":
            continue
        for table_key, _, _, strings in grandchildren:
            tables[table_key.upper()] = {
                name: value.decode("utf-16-le").rstrip("\0") for name, value, _, _ in strings}
    check(set(tables) == {"080404B0", "040904B0"}, f"Chinese and English texts ({set(tables)})")
    for table_key, strings in tables.items():
        check(strings.get("FileVersion") == version and
              strings.get("ProductVersion") == version, f"{table_key}: version texts {version}")
        check(bool(strings.get("CompanyName")), f"{table_key}: a publisher")
        check(strings.get("OriginalFilename") == "motor-panel.exe",
              f"{table_key}: motor-panel.exe")
    check(tables.get("080404B0", {}).get("FileDescription") == "电机增量控制程序",
          "Chinese description 电机增量控制程序")
    check(tables.get("040904B0", {}).get("FileDescription") == "Motor Panel",
          "English description Motor Panel")


def check_icon(wrestool, program):
    # The icon group: a 6-byte header, then 14 bytes per image; a width of 0 stands for 256.
    group = resource(wrestool, program, "14")
    count = struct.unpack_from("<H", group, 4)[0]
    sizes = set()
    for i in range(count):
        width, height, _, _, _, bits, size, image_id = struct.unpack_from("<BBBBHHIH", group,
                                                                         6 + 14 * i)
        width, height = width or 256, height or 256
        sizes.add(width)
        image = subprocess.run([wrestool, "-x", "--raw", "--type=3", f"--name={image_id}",
                                program], check=True, capture_output=True).stdout
        check(width == height and len(image) == size and bits == 32,
              f"icon image {image_id}: {width} x {height}, 32 bits, {size} bytes")
    check(sizes == ICON_SIZES, f"icon sizes {sorted(ICON_SIZES)} (read {sorted(sizes)})")


def main():
    wrestool, program, version, arch = sys.argv[1:5]
    check_machine(program, arch)
    check_manifest(resource(wrestool, program, "24"), arch)
    check_version(resource(wrestool, program, "16"), version)
    check_icon(wrestool, program)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
