#!/usr/bin/env python3
"""dumpdiff's folders are its layers: every include names a folder, and runs
only downwards (a front end includes the core, the core a source, never the
other way) or within its own folder. Prints each include that breaks this.

  layers_test.py DUMPDIFF_DIR
"""
import pathlib
import re
import sys

# What each folder may include besides itself.
ALLOWED = {
    "source": set(),
    "compare": {"source"},
    "scan": {"source", "compare"},
    "shifts": {"source", "compare"},
    # How a front end's request becomes the cores' options, for both.
    "settings": {"source", "compare", "scan", "shifts"},
    "cli": {"source", "compare", "scan", "shifts", "settings"},
    "view": {"source", "compare", "scan", "shifts", "settings"},
}
# A front end may call another through its entry header alone: the command
# line starts the view for --view, and knows nothing else of it.
ENTRY_HEADERS = {
    "cli": {"view/view_main.h"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main() -> int:
    root = pathlib.Path(sys.argv[1])
    faults = []
    folders = sorted(p for p in root.iterdir() if p.is_dir())
    for folder in folders:
        if folder.name not in ALLOWED:
            faults.append(f"{folder.name}/: a folder of no known layer")
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for name in INCLUDE.findall(path.read_text(encoding="utf-8")):
                layer = name.split("/")[0] if "/" in name else None
                if layer is None:
                    faults.append(f"{path.relative_to(root)}: \"{name}\" names no folder")
                elif name in ENTRY_HEADERS.get(folder.name, set()):
                    continue
                elif layer != folder.name and layer not in ALLOWED[folder.name]:
                    faults.append(f"{path.relative_to(root)}: \"{name}\" runs from {folder.name}/ to {layer}/")
    loose = [p.name for p in root.iterdir() if p.is_file() and p.suffix in (".h", ".cpp")]
    faults += [f"{name}: outside every layer's folder" for name in sorted(loose)]
    for fault in faults:
        print(fault)
    print(f"layers: {len(folders)} folders, {len(faults)} includes out of place")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
