#!/usr/bin/env python3
"""Checks the extension module inside a wheel by its ELF symbols, for
wheels this machine cannot run (another architecture, another C library).

A wheel passes when its module
- is built for the architecture its platform tag names;
- exports one symbol, PyInit__tessan (nothing of toml++ or the C++ runtime
  leaks into the interpreter's namespace);
- needs no C++ runtime at run time: no undefined std:: or __cxa_ symbol and
  no libstdc++ or libc++ among its needed libraries;
- needs from CPython only functions of the stable ABI's namespace (Py, _Py);
- for a manylinux2014 tag, needs no library but glibc's, asks for no glibc
  symbol version above 2.17, and for no C library function without a
  version (one glibc 2.17 lacks);
- for a musllinux tag, needs no library but musl's libc (which holds libm,
  libpthread and libdl too) and asks for no symbol version at all (musl has
  none: a versioned symbol is glibc's).

Needs pyelftools (installed with auditwheel).
Usage: check_wheel.py WHEEL...
"""

import io
import re
import sys
import zipfile

from elftools.elf.dynamic import DynamicSection
from elftools.elf.elffile import ELFFile
from elftools.elf.gnuversions import GNUVerNeedSection

MACHINES = {"x86_64": "EM_X86_64", "aarch64": "EM_AARCH64"}
GLIBC_MAX = {"manylinux2014": (2, 17)}
# What each C library's wheels may link: the C library and, for glibc, the
# parts it ships as separate files.
GLIBC_LIBRARIES = {"libc.so.6", "libm.so.6", "libpthread.so.0", "libdl.so.2", "librt.so.1",
                   "ld-linux-x86-64.so.2", "ld-linux-aarch64.so.1"}  # the loader: thread-local storage
MUSL_LIBRARIES = {"libc.so"} | {f"libc.musl-{arch}.so.1" for arch in MACHINES}
# The C library's own part of the C++ ABI: static destructors and
# thread-local destructors are registered with the C library.
C_LIBRARY_CXA = {"__cxa_atexit", "__cxa_finalize", "__cxa_thread_atexit_impl"}
# The entry points the C library's start files (crti.o) give every shared
# object: some toolchains leave them visible; they are nobody's namespace.
START_FILES = {"_init", "_fini"}


def undefined_unversioned(elf):
    """Undefined, non-weak dynamic symbols that name no symbol version."""
    versym = elf.get_section_by_name(".gnu.version")
    dynsym = elf.get_section_by_name(".dynsym")
    names = set()
    for index, symbol in enumerate(dynsym.iter_symbols()):
        if not symbol.name or symbol["st_shndx"] != "SHN_UNDEF" or symbol["st_info"]["bind"] != "STB_GLOBAL":
            continue
        if versym is None or versym.get_symbol(index)["ndx"] in ("VER_NDX_LOCAL", "VER_NDX_GLOBAL", 0, 1):
            names.add(symbol.name)
    return names


def problems_of(name, data):
    tag = name.rsplit("-", 1)[-1].removesuffix(".whl")
    found = []
    arch = next((a for a in MACHINES if tag.endswith(a)), None)
    with zipfile.ZipFile(io.BytesIO(data)) as wheel:
        modules = [n for n in wheel.namelist() if re.fullmatch(r"tessan/_tessan\..*so", n)]
        if len(modules) != 1:
            return [f"expected one extension module, found {modules}"]
        elf = ELFFile(io.BytesIO(wheel.read(modules[0])))
        if arch is None or elf["e_machine"] != MACHINES[arch]:
            found.append(f"machine {elf['e_machine']} does not match the tag {tag}")
        dynsym = elf.get_section_by_name(".dynsym")
        exported, undefined = set(), set()
        for symbol in dynsym.iter_symbols():
            if not symbol.name or symbol["st_info"]["bind"] == "STB_LOCAL":
                continue
            if symbol["st_shndx"] == "SHN_UNDEF":
                undefined.add(symbol.name)
            elif symbol["st_other"]["visibility"] == "STV_DEFAULT":
                exported.add(symbol.name)
        exported -= START_FILES
        if exported != {"PyInit__tessan"}:
            found.append(f"exports more than PyInit__tessan: {sorted(exported - {'PyInit__tessan'})[:10]}")
        cxx = sorted(s for s in undefined - C_LIBRARY_CXA
                     if s.startswith(("_ZNSt", "_ZNKSt", "_ZSt", "__cxa_", "_ZTVN10__cxxabiv")))
        if cxx:
            found.append(f"needs the C++ runtime: {cxx[:10]}")
        needed = [tag.needed for section in elf.iter_sections() if isinstance(section, DynamicSection)
                  for tag in section.iter_tags() if tag.entry.d_tag == "DT_NEEDED"]
        runtime = [n for n in needed if "stdc++" in n or "c++" in n or "libgcc_s" in n]
        if runtime:
            found.append(f"links a C++ runtime: {runtime}")
        allowed = MUSL_LIBRARIES if tag.startswith("musllinux") else GLIBC_LIBRARIES
        foreign = sorted(set(needed) - allowed - set(runtime))
        if foreign:
            found.append(f"needs libraries outside its C library: {foreign}")
        versions = set()
        for section in elf.iter_sections():
            if isinstance(section, GNUVerNeedSection):
                for _, auxes in section.iter_versions():
                    versions |= {aux.name for aux in auxes}
        if tag.startswith("musllinux") and versions:
            found.append(f"asks for symbol versions, which musl has none of: {sorted(versions)[:10]}")
        python = sorted(s for s in undefined if "Py" in s[:3] and not s.startswith(("Py", "_Py")))
        if python:
            found.append(f"unexpected Python symbols: {python}")
        limit = next((v for k, v in GLIBC_MAX.items() if tag.startswith(k)), None)
        if limit:
            # Every glibc function carries a symbol version; one without is
            # a function the oldest glibc lacks (it came with a later one),
            # and the import would fail there.
            unversioned = sorted(undefined_unversioned(elf) - C_LIBRARY_CXA)
            unversioned = [s for s in unversioned if not s.startswith(("Py", "_Py"))]
            if unversioned:
                found.append(f"needs C library functions without a symbol version: {unversioned[:10]}")
            too_new = sorted(v for v in versions if v.startswith("GLIBC_")
                             and tuple(int(x) for x in v[6:].split(".")[:2]) > limit)
            if too_new:
                found.append(f"needs glibc newer than {limit[0]}.{limit[1]}: {too_new}")
    return found


def main(argv):
    status = 0
    for path in argv[1:]:
        with open(path, "rb") as stream:
            problems = problems_of(path, stream.read())
        for problem in problems:
            print(f"{path}: {problem}", file=sys.stderr)
        print(f"{path}: {'FAILED' if problems else 'ok'}", file=sys.stderr)
        status |= bool(problems)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
