#!/usr/bin/env python3
"""Gives a wheel of another architecture its policy tag, as `auditwheel
repair` does for this machine's architecture (whose --plat accepts only the
host's): for a wheel that needs no library outside the policy — which
`auditwheel show` confirms first — repairing is retagging alone.

Usage: retag_wheel.py WHEEL PLATFORM_TAG OUT_DIR
"""

import base64
import hashlib
import pathlib
import re
import sys
import zipfile


def record_hash(data):
    return "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()


def retag(wheel, platform, out_dir):
    wheel = pathlib.Path(wheel)
    name, version, python, abi, _ = wheel.name.removesuffix(".whl").split("-")
    target = pathlib.Path(out_dir) / f"{name}-{version}-{python}-{abi}-{platform}.whl"
    with zipfile.ZipFile(wheel) as source, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as out:
        info_dir = f"{name}-{version}.dist-info"
        wheel_text = source.read(f"{info_dir}/WHEEL").decode()
        wheel_text = re.sub(r"^Tag: .*$", f"Tag: {python}-{abi}-{platform}", wheel_text, flags=re.M)
        wheel_bytes = wheel_text.encode()
        for item in source.infolist():
            data = source.read(item)
            if item.filename == f"{info_dir}/WHEEL":
                data = wheel_bytes
            elif item.filename == f"{info_dir}/RECORD":
                data = re.sub(rf"^{re.escape(info_dir)}/WHEEL,[^\n]*$",
                              f"{info_dir}/WHEEL,{record_hash(wheel_bytes)},{len(wheel_bytes)}",
                              data.decode(), flags=re.M).encode()
            out.writestr(item, data)
    return target


if __name__ == "__main__":
    print(retag(*sys.argv[1:4]))
