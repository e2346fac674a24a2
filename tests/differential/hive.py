#!/usr/bin/env python3
"""The Linux census against the Windows census under Wine, on generated user.reg files.

Usage: tests/differential/hive.py [--cases N] [--seed S] [--linux BUILD] [--windows BUILD]

Each case is the prefix's own user.reg (as Wine wrote it) with the mail client's key added in one
of Wine's own forms and then changed by one mutation (blanks, quotes, escapes, wrapping, repeats,
junk, bytes). Both builds read that same file in one prefix: the Linux census reads it first, with
the server down; then the Windows census, whose server loads it; then the server is stopped and
the prefix's own user.reg put back. Every field of both reports is compared (as run.py does); a
case that differs is printed with the lines it added. The same seed makes the same cases.
"""
import argparse
import os
import random
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import run as single  # noqa: E402

# What wineserver says of a line it cannot parse, on the standard error of the program that
# started it: the server's, not the census's.
SERVER_NOTE = re.compile(rb"^[^\n]*\.reg:[0-9]+: [^\n]*(\n|$)", re.M)

KEY = "[Software\\\\RimArts\\\\B2\\\\Settings] 1700000000"
# Data folders the values may name: each a mailbox whose account tells which one was read.
FOLDERS = {"data": "acct", "datb": "acctB", "d": "acctD", "d\u00e9": "acctE"}


def escaped(text):
    """A text as Wine writes it in a hive: backslashes and quotes escaped, the rest as \\x."""
    out = []
    for c in text:
        if c in '\\"':
            out.append("\\" + c)
        elif 0x20 <= ord(c) < 0x7F:
            out.append(c)
        else:
            out.append("\\x%x" % ord(c))
    return "".join(out).encode()


def hex_bytes(text, type_tag):
    """A text as Wine writes binary data: hex(N): and bytes, wrapped at 80 columns with ",\\"."""
    data = (text + "\0").encode("utf-16-le")
    line = '"DataDir"=%s:' % type_tag
    lines, pieces = [], []
    for i, b in enumerate(data):
        piece = "%02x" % b + ("," if i + 1 < len(data) else "")
        if len(line) + len(piece) > 76:
            lines.append(line + "\\")
            line = "  "
        line += piece
    lines.append(line)
    return "\n".join(lines).encode()


def value_line(rng, folder):
    """DataDir naming C:\\pm\\<folder>\\ in one of Wine's own forms."""
    text = "C:\\pm\\%s\\" % folder
    form = rng.choice(["sz", "sz", "expand", "hex1"])
    if form == "sz":
        return b'"DataDir"="' + escaped(text) + b'"'
    if form == "expand":
        return b'"DataDir"=str(2):"' + escaped(text) + b'"'
    return hex_bytes(text, "hex(1)")


def mutate(rng, lines):
    """One mutation of the section's lines (a list of bytes, the key line first); its name."""
    i = rng.randrange(1, len(lines))
    line = lines[i]
    kind = rng.choice(["blank", "quote", "escape", "wrap", "repeat", "junk", "byte", "key"])
    if kind == "blank":
        where = rng.choice(["start", "key", "before=", "after="])
        blank = rng.choice([b" ", b"\t", b"  \t"])
        if where == "start":
            lines[i] = blank + line
        elif where == "key":
            lines[0] = blank + lines[0]
        elif b"=" in line:
            at = line.index(b"=") + (where == "after=")
            lines[i] = line[:at] + blank + line[at:]
    elif kind == "quote":
        lines[i] = line + rng.choice([b"x", b'"', b" ;c", b"\0junk", b"\\"])
    elif kind == "escape":
        text = rng.choice(["data", "d\u00e9", "d"])
        lines[i] = b'"DataDir"="C:\\\\pm\\\\' + rng.choice([
            text.encode(), "".join("\\x%x" % ord(c) for c in text).encode(),
            "".join("\\%o" % ord(c) for c in text).encode(), b"d\\a\\ta"]) + b'\\\\"'
    elif kind == "wrap":
        lines[i:i + 1] = [hex_bytes("C:\\pm\\data\\", "hex(1)")
                          .replace(b",\\", rng.choice([b"\\", b", \\", b",\\ ", b",\\\\"]))]
    elif kind == "repeat":
        other = b'"DataDir"="C:\\\\pm\\\\datb\\\\"'
        lines.extend(rng.choice([[other], [KEY.encode(), other], [b'"DataDir"=hex:z'],
                                 [b'"DataDir"=dword:1'], [b"[Software\\\\Other] 1", other]]))
    elif kind == "junk":
        lines.insert(i, rng.choice([b";\\", b"#time=1\\", b'"X"="\\', b"junk", b"\0", b"@=\"x\"",
                                    b'"X"=hex:01,\\']))
    elif kind == "byte":
        lines[i] = b'"DataDir"="C:\\\\pm\\\\d' + rng.choice(
            [b"\xe9", b"\xc3\xa9", b"\xe9a", b"\x80", b"\xf0\x9f", b"\xed\xa0\x80"]) + b'\\\\"'
    else:
        lines[0] = rng.choice([b"[Software\\\\\\\\RimArts\\\\B2\\\\Settings] 1",
                               b"[Software\\\\RimArts\\\\B2\\\\Settings\\\\] 1",
                               b"[software\\\\rimarts\\\\b2\\\\SETTINGS] 1",
                               b"[Software\\\\RimArts\\\\B2\\\\Settings 1"])
    return kind


def generate(rng):
    """One case: the lines added to user.reg, and the mutation's name."""
    lines = [KEY.encode(), b"#time=1d9f0e0a5b3c2d1", value_line(rng, "data")]
    if rng.random() < 0.3:
        lines.insert(1, b'"Other"="x"')
    kind = mutate(rng, lines)
    return b"\n".join(lines) + b"\n", kind


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cases", type=int, default=20)
    parser.add_argument("--seed", type=int, default=1)
    single.add_build_arguments(parser)
    args = parser.parse_args()
    linux_census, windows_census = single.census_programs(args)
    env = dict(os.environ, **single.japanese_locale(
        os.path.join(os.path.abspath(args.windows), "differential")))
    env["ASAN_OPTIONS"] = "detect_leaks=0"
    wine = single.Wine(os.path.join(os.path.abspath(args.windows), "wineprefix-hive"), env)
    wine.make()
    wine.stop()
    drive_c = os.path.join(wine.prefix, "drive_c")
    for folder, account in FOLDERS.items():
        data = single.DataFolder(os.path.join(drive_c, "pm", folder))
        data.folder_list(["Inbox"])
        data.mailbox("Inbox", name=account, files={"1.eml": b"x"})
    user_reg = os.path.join(wine.prefix, "user.reg")
    own = user_reg + ".own"
    if not os.path.exists(own):
        shutil.copyfile(user_reg, own)
    with open(own, "rb") as f:
        base = f.read()
    rng = random.Random(args.seed)
    differing = 0
    kinds = {}
    try:
        for n in range(args.cases):
            added, kind = generate(rng)
            kinds[kind] = kinds.get(kind, 0) + 1
            with open(user_reg, "wb") as f:
                f.write(base + b"\n" + added)
            linux = single.census([linux_census, "--json"], wine.env)
            windows = single.census(["wine", windows_census, "--json"], wine.env)
            windows["stderr"] = SERVER_NOTE.sub(b"", windows["stderr"].encode()).decode()
            wine.stop()
            diff = single.differences(single.fields(linux), single.fields(windows))
            if diff:
                differing += 1
                print("DIFFERENT case %d (%s):\n    %s" % (n, kind, added.decode(
                    "utf-8", errors="backslashreplace").replace("\n", "\n    ")))
                for key, a, b in diff:
                    print("    %-16s linux %s\n    %-16s wine  %s"
                          % (key, single.show(a), "", single.show(b)))
    finally:
        wine.stop()
        shutil.copyfile(own, user_reg)
    print("%d of %d generated user.reg files differ (seed %d; %s)"
          % (differing, args.cases, args.seed,
             ", ".join("%s %d" % kv for kv in sorted(kinds.items()))))
    return 1 if differing else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except single.Setup as e:
        print("differential: %s" % e, file=sys.stderr)
        sys.exit(2)
