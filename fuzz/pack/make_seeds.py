#!/usr/bin/env python3
"""Writes the fuzz seeds for packs into corpus/: small valid packs and damaged ones."""
import os
import struct

SIGNATURE = bytes.fromhex("DC8A6715557856 22AA6D35F35934A2EE0C3B45411AA86C16".replace(" ", ""))


def record(name, is_dir=0, offset=0, size=0, nxt=0, prev=0, parent=0, first=0, checksum=None, data=b""):
    raw = name if isinstance(name, bytes) else name.encode()
    field = raw[:64].ljust(64, b"\0")
    if checksum is None:
        checksum = sum(data) & 0xFFFFFFFF
    return field + struct.pack("<8I", checksum, is_dir, offset, size, nxt, prev, parent, first)


def pack(records, data, reserved2=0, count=None):
    count = len(records) if count is None else count
    total = 44 + 96 * len(records) + len(data)
    return SIGNATURE + struct.pack("<5I", 0, total, count, 0, reserved2) + b"".join(records) + data


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(out, exist_ok=True)
    seeds = {}
    # Root R: a.txt, folder sub holding b.bin and an empty folder e, then c.sh.
    a, b, c = b"alpha", b"\x7fELF\x01\x02", b"#!/bin/sh\n"
    tree = [
        record("R", offset=2, size=1),
        record("a.txt", offset=0, size=len(a), nxt=2, data=a),
        record("sub", is_dir=1, offset=1, size=1, nxt=5, prev=1, first=3),
        record("b.bin", offset=len(a), size=len(b), nxt=4, parent=2, data=b),
        record("e", is_dir=1, prev=3, parent=2),
        record("c.sh", offset=len(a) + len(b), size=len(c), prev=2, data=c),
    ]
    seeds["tree.pck"] = pack(tree, a + b + c)
    seeds["appended.bin"] = b"\x7fELF" + bytes(range(200)) + seeds["tree.pck"]
    seeds["two-packs.bin"] = pack([record("one"), record("x", size=1, data=b"1")], b"1") + seeds["tree.pck"]
    seeds["root-only.pck"] = pack([record("Empty")], b"")
    log = b"Title:Rillmere\r\nversion:1.1\r\n"
    seeds["uninstaller.bin"] = b"\x7fELF" + bytes(64) + pack([record("install.log", size=len(log), checksum=0)], log, 1)
    seeds["unsafe-names.pck"] = pack([
        record("R"),
        record("../up", is_dir=1, nxt=3, first=2),
        record("inner", parent=1, size=1, data=b"i"),
        record(b"N" * 64, nxt=4, prev=1, size=1),
        record("ok", prev=3, size=1, offset=1, data=b"k"),
    ], b"ik")
    seeds["loop.pck"] = pack([record("R"), record("a", nxt=2, size=1, data=b"a"), record("b", nxt=1, prev=1)], b"a")
    seeds["past-end.pck"] = pack([record("R"), record("big", size=0xFFFFFF00, offset=2)], b"tiny")
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
