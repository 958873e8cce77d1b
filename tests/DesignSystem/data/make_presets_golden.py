#!/usr/bin/env python3
"""Writes presets.golden.json from the markdown tables that describe the built-in themes.

Usage: make_presets_golden.py THEMES.md > presets.golden.json

The first table lists the themes in order (static member, id, name); the second gives one
row per colour set with the eleven colour columns, "-" for an absent field. The output is
the JSON array the theme records encode to, so the test compares the code's table with
these rows without anyone retyping a colour.
"""
import json
import re
import sys

FIELDS = ["backgroundWindow", "backgroundCard", "borderCard", "borderPanel", "textPrimary",
          "textSecondary", "accent", "categoryLink", "categoryImage", "categoryFile",
          "categoryVideo"]

THEME_ROW = re.compile(r'^\| (\d+) \| `(\w+)` \| "([^"]+)" \| "([^"]+)" \| ([^|]+) \|$')
SET_ROW = re.compile(r'^\| "([a-z0-9-]+)" \| (light|dark) \|(.*)\|$')


def cell(text):
    text = text.strip()
    if text == "-":
        return None
    assert text.startswith('"') and text.endswith('"'), text
    return text[1:-1]


def main(path):
    themes = []
    sets = {}
    with open(path, encoding="utf-8") as source:
        for line in source:
            line = line.rstrip("\n")
            match = THEME_ROW.match(line)
            if match:
                themes.append({"id": match.group(3), "name": match.group(4),
                               "member": match.group(2), "sets": match.group(5).strip()})
                continue
            match = SET_ROW.match(line)
            if match:
                cells = [cell(c) for c in match.group(3).split("|")]
                assert len(cells) == len(FIELDS), line
                colours = {k: v for k, v in zip(FIELDS, cells) if v is not None}
                sets[(match.group(1), match.group(2))] = colours
    assert len(themes) == 20, len(themes)
    out = []
    for theme in themes:
        record = {"id": theme["id"], "name": theme["name"], "useVibrancy": True}
        for appearance in ("light", "dark"):
            if (theme["id"], appearance) in sets:
                record[appearance] = sets[(theme["id"], appearance)]
        expects_light = theme["sets"] == "light and dark"
        assert ("light" in record) == expects_light, theme
        assert "dark" in record, theme
        out.append(record)
    assert len(sets) == 28, len(sets)
    json.dump(out, sys.stdout, ensure_ascii=False, indent=2)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main(sys.argv[1])
