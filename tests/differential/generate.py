"""Seeded generation of the mail client's files for the generative census comparison.

Two kinds of case, each a function of (seed, number) alone, so that a case is made again from its
name:
- an INI case is one MailBox.ini; many of them share a data folder (one mailbox each), so that one
  census covers hundreds;
- a list case is one Folder.lst with the folder tree it names (or nearly names), in a data folder
  of its own.

The texts come as pieces: a str is text, encoded in the file's encoding; bytes stand as they are
(a CP932 lead byte without its pair, an ill-formed UTF-8 piece, a lone UTF-16 surrogate).
"""
import random

ENCODINGS = ["cp932", "utf-8-bom", "utf-16le-bom", "utf-16be-bom"]
MARKS = {"cp932": b"", "utf-8-bom": b"\xef\xbb\xbf", "utf-16le-bom": b"\xff\xfe",
         "utf-16be-bom": b"\xfe\xff"}
BREAKS = ["\r\n", "\n", "\r"]

# Text that every encoding carries; "表", "ソ" and "ゾ" end in 0x5C or 0x5D in CP932.
WORDS = ["Name", "name", "NAME", "Account", "account", "ACCOUNT", "Mail", "x", "山田", "表", "ソ",
         "ゾ", "花子", "ａｂ", "ｱｲ", "①", "～"]
SPECIAL = [" ", "  ", "\t", "\u3000", "\x1a", "\0", "\"", "'", "=", ";", "[", "]", "#", "\\"]
# Bytes that only some encodings read as text: after a UTF-8 mark ill-formed pieces, in CP932
# lead bytes with and without a valid second byte and the bytes only Windows maps.
RAW = {
    "cp932": [b"\x81", b"\x81\x20", b"\x81\x0a", b"\x81\x0d", b"\x81\x5d", b"\x81\x22", b"\x81\x3d",
              b"\x9f", b"\xfc\x3b", b"\xe0", b"\x80", b"\xa0", b"\xfd", b"\xfe\xff", b"\x85\x40",
              b"\xeb\x40", b"\xf0\x40"],
    "utf-8-bom": [b"\xed\xb0\x80", b"\xf4\x90\x80\x80", b"\xe0\x80\xaf", b"\xc0\xaf", b"\x80",
                  b"\xe8\xa1", b"\xf8\x88\x80\x80\x80", b"\xff", b"\xc3"],
    "utf-16le-bom": [b"\x00\xd8", b"\x00\xdc", b"\x3d\xd8\x00\xde"],
    "utf-16be-bom": [b"\xd8\x00", b"\xdc\x00", b"\xd8\x3d\xde\x00"],
}


def encode(pieces, encoding):
    """The file's bytes, its mark first."""
    out = bytearray(MARKS[encoding])
    codec = {"cp932": "cp932", "utf-8-bom": "utf-8", "utf-16le-bom": "utf-16-le",
             "utf-16be-bom": "utf-16-be"}[encoding]
    for piece in pieces:
        out += piece if isinstance(piece, bytes) else piece.encode(codec)
    return bytes(out)


def _text(r, encoding, size):
    """A run of words, specials and raw pieces."""
    pieces = []
    for _ in range(size):
        roll = r.random()
        if roll < 0.45:
            pieces.append(r.choice(WORDS))
        elif roll < 0.8:
            pieces.append(r.choice(SPECIAL))
        else:
            pieces.append(r.choice(RAW[encoding]))
    return pieces


def _blanks(r):
    return r.choice(["", "", "", " ", "\t", " \t ", "\u3000", "\x1a"])


def _name(r, wanted):
    """wanted in another letter case, or another name, with blanks around it now and then."""
    roll = r.random()
    if roll < 0.7:
        name = "".join(c.upper() if r.random() < 0.3 else c.lower() if r.random() < 0.3 else c
                       for c in wanted)
    elif roll < 0.85:
        name = r.choice(["Other", wanted + "2", wanted[:-1], "Ａccount", ""])
    else:
        name = wanted + r.choice(["\0x", "\x1a", " x"])
    return name


def ini_case(seed, number):
    """The bytes of one generated MailBox.ini."""
    r = random.Random("ini/%d/%d" % (seed, number))
    encoding = r.choices(ENCODINGS, weights=[6, 2, 1, 1])[0]
    line_break = r.choice(BREAKS)
    mixed = r.random() < 0.2
    pieces = []
    for line in range(r.randint(1, 7)):
        brk = r.choice(BREAKS) if mixed else line_break
        roll = r.random()
        if line == 0 and roll < 0.6:  # most files start with their section, as the client's do
            pieces += [_blanks(r), "[Account]"]
        elif line == 1 and roll < 0.6:
            pieces += [_blanks(r), "Name", _blanks(r), "=", _blanks(r)]
            pieces += _text(r, encoding, r.randint(0, 6))
        elif roll < 0.3:
            pieces += [_blanks(r), "[", _blanks(r), _name(r, "Account"), _blanks(r),
                       r.choice(["]", "]", "]", "", "] ;x", "]]"]), _blanks(r)]
            if r.random() < 0.15:
                pieces += _text(r, encoding, 2)
        elif roll < 0.75:
            value = _text(r, encoding, r.randint(0, 6))
            if r.random() < 0.2:
                q = r.choice(["\"", "'"])
                value = [q] + value + [r.choice([q, q, "\"", "'"])]
            if r.random() < 0.03:
                value.append("v" * r.choice([2046, 2047, 2048, 3000]))
            pieces += [_blanks(r), _name(r, "Name"), _blanks(r),
                       r.choice(["=", "=", "=", "", "=="]), _blanks(r)] + value
        elif roll < 0.85:
            pieces += [r.choice([";", "#", "; "]), _name(r, "Name"), "="] + _text(r, encoding, 2)
        else:
            pieces += _text(r, encoding, r.randint(0, 4))
        pieces.append(brk)
    if r.random() < 0.3:
        pieces.pop()  # no break after the last line
    if r.random() < 0.05:
        pieces.append("\x1a")
    return encode(pieces, encoding)


# Folder names on disk; a line names one of them in another spelling.
DISK_NAMES = ["inbox", "Box.mb", "受信箱", "ソ表", "ｍａｉｌ", "ärger", "αβγ", "a b", "x.y.z",
              "ゾ"]
NOT_IN_932 = {"ärger"}  # a line in code page 932 cannot name it


def _spell(r, name):
    """name as a line may spell it: another letter case, trailing dots or blanks, "." steps,
    ".." through a folder, "/" for "\\"."""
    roll = r.random()
    if roll < 0.35:
        name = "".join(c.upper() if r.random() < 0.5 else c for c in name)
    elif roll < 0.45:
        name += r.choice([".", "..", " ", ". ", "\\"])
    elif roll < 0.55:
        name = ".\\" + name
    elif roll < 0.65:
        name = r.choice(["nosuch", "inbox", "."]) + "\\..\\" + name
    elif roll < 0.7:
        name = name + "\\sub\\.."
    return name


def list_case(seed, number):
    """One Folder.lst case: (the file's bytes, the folders to make: {relative path: file count})."""
    r = random.Random("lst/%d/%d" % (seed, number))
    encoding = r.choices(ENCODINGS, weights=[5, 3, 1, 1])[0]
    line_break = r.choice(BREAKS)
    names = r.sample(DISK_NAMES, r.randint(1, 4))
    if encoding == "cp932":
        names = [n for n in names if n not in NOT_IN_932] or ["inbox"]
    tree = {}
    for name in names:
        tree[name] = r.randint(0, 3)
        if r.random() < 0.3:
            tree[name + "/sub"] = r.randint(0, 2)
    pieces = []
    for _ in range(r.randint(1, 5)):
        roll = r.random()
        if roll < 0.7:
            line = _spell(r, r.choice(names))
            if "/" not in line and r.random() < 0.1:
                line = line.replace("\\", "/")
            pieces.append(line)
        elif roll < 0.8:
            pieces.append(r.choice(["", " ", ".", "..", ".\\", "\\", "missing"]))
        elif roll < 0.9:
            pieces += [r.choice(names)] + [r.choice(RAW[encoding])]
        else:
            pieces += [r.choice(names), r.choice(["\0", "\x1a", "\t", "\u3000"])]
        pieces.append(r.choice(BREAKS) if r.random() < 0.15 else line_break)
    if r.random() < 0.4:
        pieces.pop()
    if r.random() < 0.05:
        pieces.append("x" * 300)
    return encode(pieces, encoding), tree
