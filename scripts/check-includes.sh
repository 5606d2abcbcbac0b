#!/usr/bin/env bash
# Fails when a file under src/ includes a header of a folder it may not
# use: the layers point one way (the README's source layout lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
python3 - <<'PY'
import pathlib, re, sys

# Folder -> the folders its files may include besides their own.
base = ["platform"]
allowed = {
    "platform": [],
    "support": base,
    "catalogue": ["support"] + base,
    "engine": ["catalogue", "support"] + base,
}
for folder in ("ui", "sign", "guide"):
    allowed[folder] = ["engine"] + allowed["engine"]
for folder in ("cat", "host"):
    allowed[folder] = ["ui", "sign"] + allowed["ui"]
# The pads' links use the serial port of the terminal's folder.
allowed["devices"] = ["cat"] + allowed["cat"]
allowed["module"] = ["cat", "host", "devices", "guide"] + allowed["cat"]

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
faults = []
for path in sorted(pathlib.Path("src").rglob("*")):
    if path.suffix not in (".c", ".cpp", ".h"):
        continue
    folder = path.parts[1]
    if folder not in allowed:
        faults.append(f"{path}: folder src/{folder}/ has no place in the layers")
        continue
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        match = include.match(line)
        if not match:
            continue
        target = match.group(1)
        if "/" not in target:
            if target != "ZEB_Module.h":  # the public header
                faults.append(f"{path}:{number}: include \"{target}\" names no folder")
            continue
        used = target.split("/")[0]
        if used != folder and used not in allowed[folder]:
            faults.append(f"{path}:{number}: src/{folder}/ may not include \"{target}\"")
for fault in faults:
    print(fault, file=sys.stderr)
sys.exit(1 if faults else 0)
PY
