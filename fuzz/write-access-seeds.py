#!/usr/bin/env python3
"""Writes the first inputs of fuzz_access_reader into a folder, with make-jet3.py:
the writer's example, and catalogues whose long texts are kept in each of the
three ways (in the row, in one long-value row, in a chain of long-value pages)."""
import json
import os
import subprocess
import sys

make, out = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)


def catalogue(spells, characters):
    num = {"name": "Num", "type": "long", "autonumber": True}
    return {"tables": [
        {"name": "Quorv",
         "columns": [num, {"name": "Jeu", "type": "text", "size": 50},
                     {"name": "Nom", "type": "text", "size": 100},
                     {"name": "Description", "type": "memo"}],
         "rows": [{"Num": n, "Jeu": g, "Nom": nm, "Description": d} for n, g, nm, d in spells]},
        {"name": "Personnages",
         "columns": [{"name": "Perso", "type": "text", "size": 50},
                     {"name": "Jeu", "type": "text", "size": 50},
                     {"name": "Choisis", "type": "memo"}],
         "rows": [{"Perso": p, "Jeu": g, "Choisis": c} for p, g, c in characters]}]}


def rtf(n, length):
    text = "{\\rtf1\\ansi Sort n° %d : dégâts, portée ; l'œuvre… " % n
    while len(text) < length:
        text += "encore du texte %d. " % n
    return text[:length - 1] + "}"


layouts = {
    "inline": catalogue([(1, "JEU", "Court", rtf(1, 40)), (2, "JEU", None, "")],
                        [("ARWEN", "JEU", "0001,"), ("BILBO", None, None)]),
    "one-row": catalogue([(1, "JEU", "Moyen", rtf(1, 900)), (5, "AUTRE", "Deux", rtf(5, 1500))],
                         [("ARWEN", "JEU", ",".join("%04d" % n for n in range(1, 200)) + ",")]),
    "chain": catalogue([(1, "JEU", "Long", rtf(1, 5000)), (2, "JEU", "Court", rtf(2, 30))],
                       [("ARWEN", "JEU", "0001,0002,")]),
}
subprocess.run([sys.executable, make, "--example", os.path.join(out, "example.mdb")], check=True)
for name, layout in layouts.items():
    path = os.path.join(out, name + ".json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(layout, f, ensure_ascii=False)
    subprocess.run([sys.executable, make, os.path.join(out, name + ".mdb"), path], check=True)
    os.remove(path)
