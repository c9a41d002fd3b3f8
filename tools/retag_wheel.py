#!/usr/bin/env python3
"""Gives a wheel of another architecture or C library its policy tag, as
`auditwheel repair` does for this machine's (whose --plat accepts only the
host's): for a wheel that needs no library outside the policy — which
`auditwheel show` confirms first — repairing is retagging alone.

--replace-needed OLD=NEW renames a needed library in every shared object of
the wheel (with patchelf, from PATH), and the RECORD follows. A module that
Zig links against musl needs "libc.so"; wheels built on musl systems need
"libc.musl-ARCH.so.1", the only name auditwheel's musllinux policy accepts.
musl's loader takes any "libc." name for itself, so both load alike.

Usage: retag_wheel.py [--replace-needed OLD=NEW] WHEEL PLATFORM_TAG OUT_DIR
"""

import argparse
import base64
import hashlib
import pathlib
import re
import subprocess
import tempfile
import zipfile


def record_hash(data):
    return "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()


def replace_needed(data, old, new):
    with tempfile.TemporaryDirectory() as work:
        module = pathlib.Path(work) / "module.so"
        module.write_bytes(data)
        subprocess.run(["patchelf", "--replace-needed", old, new, str(module)], check=True)
        return module.read_bytes()


def retag(wheel, platform, out_dir, needed=None):
    """Writes the retagged copy of `wheel` into `out_dir` and returns its
    path; `needed` is an (old, new) pair of library names to replace."""
    wheel = pathlib.Path(wheel)
    name, version, python, abi, _ = wheel.name.removesuffix(".whl").split("-")
    target = pathlib.Path(out_dir) / f"{name}-{version}-{python}-{abi}-{platform}.whl"
    info_dir = f"{name}-{version}.dist-info"
    with zipfile.ZipFile(wheel) as source:
        changed = {}
        wheel_text = source.read(f"{info_dir}/WHEEL").decode()
        changed[f"{info_dir}/WHEEL"] = re.sub(r"^Tag: .*$", f"Tag: {python}-{abi}-{platform}", wheel_text,
                                              flags=re.M).encode()
        if needed:
            for item in source.namelist():
                if re.search(r"\.so(\.|$)", item):
                    changed[item] = replace_needed(source.read(item), *needed)
        record = source.read(f"{info_dir}/RECORD").decode()
        for path, data in changed.items():
            record = re.sub(rf"^{re.escape(path)},[^\n]*$", lambda _: f"{path},{record_hash(data)},{len(data)}",
                            record, flags=re.M)
        changed[f"{info_dir}/RECORD"] = record.encode()
        with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as out:
            for item in source.infolist():
                out.writestr(item, changed[item.filename] if item.filename in changed else source.read(item))
    return target


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--replace-needed", metavar="OLD=NEW")
    parser.add_argument("wheel")
    parser.add_argument("platform")
    parser.add_argument("out_dir")
    args = parser.parse_args()
    needed = tuple(args.replace_needed.split("=", 1)) if args.replace_needed else None
    print(retag(args.wheel, args.platform, args.out_dir, needed))


if __name__ == "__main__":
    main()
