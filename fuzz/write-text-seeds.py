#!/usr/bin/env python3
"""Writes the first inputs of the fuzzers that read text a user brings:
  write-text-seeds.py spell DIR    spell files as they are dropped (.txt and .rtf bytes)
  write-text-seeds.py address DIR  catalogue addresses as they are typed
  write-text-seeds.py words DIR    texts cut into the search index's words"""
import os
import sys

SPELLS = {
    "utf8.txt": "Boule de feu\r\nDégâts : 1d6 par niveau\u00a0!\r\n".encode("utf-8"),
    "utf8-bom.txt": b"\xef\xbb\xbf" + "Soins légers\nPortée : contact".encode("utf-8"),
    "cp1252.txt": "Lumière éternelle\r\n\u0153uvre \u2026 \u20ac\r\n".encode("cp1252"),
    "empty.txt": b"",
    "controls.txt": b"ligne\x0bsuite\x00\rfin\x1f",
    "plain.rtf": (b"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}}"
                  b"\\pard\\f0\\fs20 Boule de feu\\par}"),
    "styled.rtf": (b"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}"
                   b"{\\f1\\fswiss Verdana;}}{\\colortbl ;\\red255\\green0\\blue0;}"
                   b"\\pard\\qc\\f1\\fs28\\b Titre\\b0\\par"
                   b"\\pard\\f0\\fs20\\cf1 D\\'e9g\\'e2ts \\i en\\i0  \\ul rouge\\ulnone"
                   b"\\tab\\u8364?\\line fin\\par}"),
    "unicode.rtf": (b"{\\rtf1\\ansi\\uc1{\\fonttbl{\\f0\\fnil\\fcharset204 Arial;}}"
                    b"\\f0 \\'c0\\'e1 \\u1046?\\u-3913?{\\*\\ignored x}\\par}"),
}

ADDRESSES = {
    "plain.txt": "postgresql://mj@serveur.local:5433/grimoire",
    "short.txt": "postgres://serveur/grimoire",
    "socket.txt": "postgresql://mj@%2Fvar%2Frun%2Fpostgresql:5432/grimoire",
    "ipv6.txt": "postgresql://mj@[::1]:5432/grimoire",
    "encoded.txt": "postgresql://ma%C3%AEtre@h/la%20base",
    "password.txt": "postgresql://mj:s3cr@t:x@serveur:5432/grimoire",
    "parameters.txt": "postgresql://mj@serveur/g?password=s3cret#frag",
    "control.txt": "postgresql://mj@serveur/g%0Ahost=ailleurs",
    "bad-port.txt": "postgresql://mj@[fe80::1%25eth0]:99999/g",
    "file.txt": "/home/mj/catalogue.quorv",
}

WORDS = {
    "french.txt": "Une sphère de flammes qui ralentit les ennemis ; l'épée de D'ARTAGNAN.",
    "ligatures.txt": "Œil cœur Cæsar ÆTHER Straße l’Œuvre",
    "marks.txt": "e\u0301clair \u2126MEGA \u03a9mega 3d6 dégâts",
    "separators.txt": "a\u00a0b\nc\u2028d … ! ? arc-en-ciel",
    "planes.txt": "\U0001d400bc d ab\ufffdcd \U0001f525feu",
    "repeated.txt": "feu Feu FEU fëu feu",
}


def main():
    kind, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    texts = WORDS if kind == "words" else ADDRESSES
    seeds = SPELLS if kind == "spell" else {
        name: text.encode("utf-8") for name, text in texts.items()}
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
