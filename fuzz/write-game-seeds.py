#!/usr/bin/env python3
"""Writes the first inputs of the shared-game fuzzer: small QUORV catalogues as a
shared game file and a whole catalogue hold them (512-byte pages, so that the
mutator's changes fall on the structures that matter)."""
import os
import sqlite3
import sys

SCHEMA = [
    "CREATE TABLE Quorv (Num INTEGER PRIMARY KEY AUTOINCREMENT, Jeu TEXT NOT NULL DEFAULT '', "
    "Nom TEXT NOT NULL DEFAULT '', Description TEXT NOT NULL DEFAULT '')",
    "CREATE UNIQUE INDEX Num ON Quorv (Num)",
    "CREATE INDEX Jeu ON Quorv (Jeu)",
    "CREATE TABLE Personnages (Perso TEXT NOT NULL, Jeu TEXT NOT NULL DEFAULT '', "
    "Choisis TEXT NOT NULL DEFAULT '')",
    "CREATE UNIQUE INDEX Perso ON Personnages (Perso)",
]

RTF = ("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Verdana;}}"
       "\\pard\\f0\\fs20 %s\\par}")


def write(path, games, extra=()):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute("PRAGMA page_size = 512")
    for statement in SCHEMA:
        db.execute(statement)
    for game, spells, characters in games:
        numbers = []
        for name, text in spells:
            cur = db.execute("INSERT INTO Quorv (Jeu, Nom, Description) VALUES (?, ?, ?)",
                             (game, name, RTF % text))
            numbers.append(cur.lastrowid)
        for character, known in characters:
            chosen = "".join("%04d," % numbers[i] for i in known)
            db.execute("INSERT INTO Personnages VALUES (?, ?, ?)", (character, game, chosen))
    for statement in extra:
        db.execute(statement)
    db.commit()
    db.close()


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    spells = [("Boule de feu", "Une boule de feu jaillit."),
              ("Soins l\\'e9gers", "Rend 1d8 points de vie."),
              ("Lenteur", "Ralentit les ennemis " * 20)]
    write(os.path.join(out, "game.quorv"),
          [("ROYAUMES", spells, [("\u00c9LODIE", [0, 2]), ("BRAN", [1])])])
    write(os.path.join(out, "two-games.quorv"),
          [("ROYAUMES", spells[:2], [("ALDO", [0])]),
           ("CTHULHU", [("Contacter Nyarlathotep", "Un appel.")], [])])
    write(os.path.join(out, "no-character.quorv"), [("SOLO", spells[2:], [])])


if __name__ == "__main__":
    main()
