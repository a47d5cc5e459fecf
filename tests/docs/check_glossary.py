#!/usr/bin/env python3
"""Checks docs/glossary.md against the sources: every file a row names exists below src/ and
holds one of the row's names, and every name of a row is held by one of its files (case aside,
as the catalogue's columns are written either way). Usage: check_glossary.py SOURCE_DIR"""
import pathlib
import re
import sys

top = pathlib.Path(sys.argv[1])
glossary = top / "docs" / "glossary.md"
faults = []
rows = 0
for number, line in enumerate(glossary.read_text(encoding="utf-8").splitlines(), 1):
    cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
    if not line.startswith("|") or len(cells) != 4 or cells[0] in ("Name", "---"):
        continue
    names = [name.rstrip("/") for name in re.findall(r"`([^`]+)`", cells[0])]
    files = re.findall(r"`([^`]+)`", cells[3])
    if not names or not files:
        faults.append(f"{number}: a row needs a name and a file")
        continue
    rows += 1
    texts = {}
    for file in files:
        path = top / "src" / file
        if not path.is_file():
            faults.append(f"{number}: no file src/{file}")
            continue
        texts[file] = path.read_text(encoding="utf-8", errors="replace")

    def held(name, text):
        pattern = r"(?<![A-Za-z0-9_])" + re.escape(name) + r"(?![A-Za-z0-9_])"
        return re.search(pattern, text, re.IGNORECASE) is not None

    for name in names:
        if texts and not any(held(name, text) for text in texts.values()):
            faults.append(f"{number}: {name} is in none of {', '.join(texts)}")
    for file, text in texts.items():
        if not any(held(name, text) for name in names):
            faults.append(f"{number}: src/{file} holds none of {', '.join(names)}")

if rows == 0:
    faults.append("no rows read")
for fault in faults:
    print(f"{glossary}:{fault}")
print(f"glossary: {rows} rows, {len(faults)} faults")
sys.exit(1 if faults else 0)
