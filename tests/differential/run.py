#!/usr/bin/env python3
"""The Linux census against the Windows census under Wine, on the same generated data folders.

Usage: tests/differential/run.py [--linux BUILD] [--windows BUILD] [--only TEXT]...

For every case of CASES it writes a data folder into a private Wine prefix (C:\\ is the prefix's
drive_c, so both builds reach the same files through the same Windows path), names it in the
prefix's registry with Wine's own `reg add`, runs `pelmora-census --json` of both builds with that
prefix as WINEPREFIX, and compares everything they report: exit code, standard error, data folder,
status text, error text and every field of every row. Both run in a Japanese locale compiled for
the run, so the prefix's ANSI code page is 932 for both. It prints one line per case, "same" or
"DIFFERENT", with the differing fields below, and fails when any case differs.

The builds default to build/linux and build/windows of the source tree, or $PELMORA_LINUX_BUILD
and $PELMORA_WINDOWS_BUILD. --only runs the cases whose name contains TEXT; --show prints what
the Windows census reported for each (both for debugging).
"""
import argparse
import dataclasses
import json
import os
import re
import subprocess
import sys
import tempfile
import unicodedata

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tests", "fixtures"))
from datafolder import DataFolder, mailbox_ini  # noqa: E402

SETTINGS_KEY = "HKCU\\Software\\RimArts\\B2\\Settings"
DATA_DIR = "C:\\pelmora\\data\\"  # the DataDir of most cases
DATA_HOST = "pelmora/data"  # ... and where it lies below drive_c


@dataclasses.dataclass
class Case:
    name: str
    make: object  # makes the fixture: called with the DataFolder at the data folder's host path
    data_dir: str = DATA_DIR  # the registry's DataDir
    host: str = DATA_HOST  # the data folder's host path below drive_c, as the disk spells it
    host_arg: bool = False  # --data-dir the host folder (Windows: its Z:\ path), not the registry
    wine: str = ""  # where Wine is known to differ from Windows (or may), and why


# A mailbox's usual content: files at two depths, of sizes that add up to a telling total.
FILES = {"1.eml": 1200, "2.eml": 34, "sub\\3.eml": 56000}


def mb(line, name="user", ini=None, files=None, **encoding):
    """A mailbox folder at `line` (as the disk spells it) for fixture()."""
    return dict(line=line, name=name, ini=ini, files=FILES if files is None else files,
                **encoding)


def fixture(lst, *mailboxes, **lst_encoding):
    """Folder.lst (`lst`: lines, or the file's bytes; None: no file) and the mailboxes."""
    def make(data):
        if lst is not None:
            data.folder_list(lst, **lst_encoding)
        for box in mailboxes:
            data.mailbox(**box)
    return make


def ini_case(name, ini, wine=""):
    return Case(name, fixture(["a.mb"], mb("a.mb", ini=ini)), wine=wine)


# The CP932 bytes that Windows' own table maps and iconv's rejects, and what Windows makes of them.
WINDOWS_ONLY_932 = [(0x80, "\u0080"), (0xA0, "\uf8f0"), (0xFD, "\uf8f1"), (0xFE, "\uf8f2"),
                    (0xFF, "\uf8f3")]
JAPANESE = ["受信箱", "送信済み\\2024", "ソ表"]  # "ソ" and "表" end in 0x5C, the separator's byte
INVALID_TRAIL = ("Wine takes the lead byte and its invalid trail byte as one default character; "
                 "whether Windows keeps the trail byte is not checked here")
INI_RULE = "Wine's profile reading; Windows' own is not checked here"
HIDDEN = {".index": 16, ".sync\\state": 7, "Attach\\.lock": 1, "Attach\\添付.dat": 2000}

CASES = [
    # Code page 932 as Windows decodes it.
    ini_case("ini: CP932 bytes 80 A0 FD FE FF in Name", mailbox_ini(b"x\x80\xa0\xfd\xfe\xffy")),
    *[Case("lst: CP932 byte %02X in a line" % byte, fixture([b"m" + bytes([byte])], mb("m" + char)))
      for byte, char in WINDOWS_ONLY_932],
    ini_case("ini: lead byte with an invalid trail byte (81 20) in Name", mailbox_ini(b"x\x81 y"),
             wine=INVALID_TRAIL),
    Case("lst: lead byte with an invalid trail byte (81 20) in a line",
         fixture([b"m\x81 n"], mb("m\u30fbn")), wine=INVALID_TRAIL),
    # The text is decoded before it is parsed: a lead byte takes a break, "]" or quote along.
    *[ini_case("ini: %s" % label, bytes.fromhex(hexed)) for label, hexed in (
        ("lead byte then LF", "5b4163636f756e745d0d0a4e616d653d61810a620d0a"),
        ("lead byte then CR", "5b4163636f756e745d0d0a4e616d653d61810d620d0a"),
        ("comment line ending in a lead byte", "5b4163636f756e745d0d0a3b63810a4e616d653d760d0a"),
        ("lead byte then ]", "5b4163636f756e745d815d0d0a4e616d653d760d0a"),
        ("lead byte then quote", "5b4163636f756e745d0d0a4e616d653d227681220d0a"))],
    Case("lst: lead byte then LF", fixture(b"a\x81\nb\r\nc\r\n", mb("a\u30fbb"), mb("c"))),
    # Ill-formed UTF-8 after a mark, as code page 65001 cuts it.
    *[ini_case("ini: UTF-8 mark, Name=a %s b" % label,
               b"\xef\xbb\xbf" + mailbox_ini(b"a" + bytes.fromhex(hexed) + b"b"))
      for label, hexed in (("ED B0 80", "edb080"), ("F4 90 80 80", "f4908080"),
                           ("E0 80 AF", "e080af"))],
    # Windows path rules: letter case, "..", trailing dots and blanks.
    Case("lst: A.MB, a.mb on disk, --data-dir a host folder", fixture(["A.MB"], mb("a.mb")),
         host_arg=True),
    Case("lst: A.MB, a.mb on disk, a C:\\ data folder", fixture(["A.MB"], mb("a.mb"))),
    # (UTF-8: CP932 has no Ä.)
    *[Case("lst: %s, %s on disk" % (line, disk), fixture([line], mb(disk), encoding="utf-8-bom"))
      for line, disk in (("ÄRGER.mb", "ärger.mb"), ("ＭＡＩＬ", "ｍａｉｌ"), ("ΑΒΓ", "αβγ"))],
    Case("DataDir C:\\pelmora\\ÄRGER\\, pelmora\\ärger on disk", fixture(["a.mb"], mb("a.mb")),
         data_dir="C:\\pelmora\\ÄRGER\\", host="pelmora/ärger"),
    Case("lst: nosuch\\..\\a.mb", fixture(["nosuch\\..\\a.mb"], mb("a.mb"))),
    Case("DataDir C:\\nosuch\\..\\pelmora\\data\\", fixture(["a.mb"], mb("a.mb")),
         data_dir="C:\\nosuch\\..\\pelmora\\data\\"),
    Case("lst: a.mb. (trailing dot)", fixture(["a.mb."], mb("a.mb"))),
    # Subfolders are entered by the names the listing gave, dots and blanks at their ends kept.
    Case("subfolders sub., sub, 'pad ', x.. and below them",
         fixture(["a"], mb("a", files={"sub.\\1.eml": 1, "sub.\\2.eml": 20, "sub.\\3.eml": 300,
                                       "sub\\4.eml": 4000, "pad \\5.eml": 5, "pad \\6.eml": 60,
                                       "x..\\7.eml": 7, "x..\\8.eml": 8, "x..\\9.eml": 9,
                                       "x..\\10.eml": 10, "sub.\\in.\\11.eml": 11,
                                       "sub.\\in\\12.eml": 12}))),
    Case("lst: 'a.mb ' (trailing blank)", fixture(["a.mb "], mb("a.mb")),
         wine="the empty size is Wine's scripting runtime failing on the blank; Windows' own is "
              "not checked here"),
    # INI details.
    ini_case("ini: Name=ab<NUL>cd", mailbox_ini(b"ab\0cd"), wine=INI_RULE),
    ini_case("ini: Name=Ctrl Z<^Z> at the end of the file", b"[Account]\r\nName=Ctrl Z\x1a",
             wine=INI_RULE),
    ini_case("ini: Name without '=', then Name=After", b"[Account]\r\nName\r\nName=After\r\n",
             wine=INI_RULE),
    # Shapes that already agree, kept so.
    *[Case("lst: %s" % encoding, fixture(JAPANESE, *[mb(line) for line in JAPANESE],
                                          encoding=encoding))
      for encoding in ("cp932", "utf-8-bom", "utf-16le-bom", "utf-16be-bom")],
    *[Case("ini: %s" % encoding, fixture(["a.mb"], mb("a.mb", name="山田 花子", encoding=encoding)))
      for encoding in ("cp932", "utf-8-bom", "utf-16le-bom")],
    ini_case("ini: Name in another section only, then [Account] without it",
             b"[Other]\r\nName=no\r\n[Account]\r\nMail=a@example.jp\r\n"),
    *[ini_case("ini: %s" % label, ini) for label, ini in (
        ("blanks around the key and the value", b"[Account]\r\n  Name  =  spaced out  \r\n"),
        ("the value in double quotes", b"[Account]\r\nName=\"quoted\"\r\n"),
        ("section and key in other letter case", b"[account]\r\nNAME=upper\r\n"),
        ("two [Account] sections", b"[Account]\r\nMail=m\r\n[Account]\r\nName=second\r\n"),
        ("a comment line before the key", b"[Account]\r\n;Name=comment\r\nName=real\r\n"),
        ("UTF-8 without a mark, read as CP932", mailbox_ini("山田 café".encode("utf-8"))),
        ("Name of 3000 characters (2047 are read)", mailbox_ini(b"n" * 2999 + b"e")))],
    *[Case("lst: line ends %s" % label, fixture(["a", "b"], mb("a"), mb("b"), newline=newline))
      for label, newline in (("CR LF", "\r\n"), ("LF", "\n"), ("CR", "\r"))],
    *[Case("ini: line ends %s" % label, fixture(["a.mb"], mb("a.mb", name="n", newline=newline)))
      for label, newline in (("LF", "\n"), ("CR", "\r"))],
    # "é" in UTF-8 is C3 A9, two CP932 half-width katakana: the folder's name as Windows reads it.
    Case("lst: UTF-8 without a mark, read as CP932",
         fixture(["café".encode("utf-8")], mb("caf\uff83\uff69"))),
    Case("lst: a NUL ends the text", fixture(b"a\r\nb\0c\r\nd\r\n", mb("a"), mb("b"), mb("d"))),
    Case("lst: '/' between names", fixture(["acct/inbox"], mb("acct\\inbox"))),
    Case("lst: no line break after the last line", fixture(["a", "b"], mb("a"), mb("b"),
                                                           final_newline=False)),
    Case("lst: an empty line between lines (counts the whole data folder)",
         fixture(["a", "", "b"], mb("a"), mb("b"))),
    Case("lst: one line break only", fixture(b"\r\n", mb("a"))),
    Case("lst: empty file", fixture(b"", mb("a"))),
    Case("lst: missing", fixture(None, mb("a")),
         wine="the failure's own text is the system's and is not compared; Wine's message "
              "table and Windows' word it differently"),
    Case("ini: missing MailBox.ini", fixture(["a"], mb("a", name=None))),
    Case("lst: the third line's folder missing",
         fixture(["a", "b", "c"], mb("a"), mb("b"), mb("d"))),
    Case("lst: nested mailboxes",
         fixture(["acct", "acct\\受信箱", "acct\\受信箱\\2024"], mb("acct"), mb("acct\\受信箱"),
                 mb("acct\\受信箱\\2024"))),
    Case("hidden files and folders", fixture(["a"], mb("a", files=HIDDEN, folders=[".empty"])),
         wine="Wine marks names with a leading dot hidden, where Windows keeps an attribute; "
              "both walks admit hidden entries alike"),
    Case("DataDir empty", fixture(["a"], mb("a")), data_dir=""),
]


def run(args, env, timeout=120):
    """`args` run to their end. Output goes to files, not pipes: a server or a service that Wine
    starts on the way keeps running with the pipes it inherited."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        code = subprocess.run(args, env=env, stdout=out, stderr=err, timeout=timeout).returncode
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(args, code, out.read(), err.read())

assert len({c.name for c in CASES}) == len(CASES), "case names are keys: each must be unique"


class Setup(Exception):
    """The run could not be prepared: no case was compared."""


def japanese_locale(cache):
    """A compiled ja_JP.UTF-8 below `cache`, made once; the environment that selects it."""
    folder = os.path.join(cache, "locale")
    if not os.path.exists(os.path.join(folder, "ja_JP.UTF-8", "LC_CTYPE")):
        os.makedirs(folder, exist_ok=True)
        result = subprocess.run(["localedef", "-i", "ja_JP", "-f", "UTF-8",
                                 os.path.join(folder, "ja_JP.UTF-8")], capture_output=True)
        if not os.path.exists(os.path.join(folder, "ja_JP.UTF-8", "LC_CTYPE")):
            raise Setup("localedef could not compile ja_JP.UTF-8: " + result.stderr.decode())
    return {"LOCPATH": folder, "LANG": "ja_JP.UTF-8", "LC_ALL": "ja_JP.UTF-8"}


def hive_section(path, key):
    """The lines of `key`'s section in a Wine hive file."""
    head = "[" + key.replace("\\", "\\\\") + "]"
    lines, inside = [], False
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("["):
                inside = line.lower().startswith(head.lower() + " ")
            elif inside:
                lines.append(line.rstrip("\n"))
    return lines


def hive_string(lines, name):
    """A text value of a hive section, its escapes undone; None when it is not there."""
    for line in lines:
        if line.startswith('"%s"="' % name) and line.endswith('"'):
            raw = line[len(name) + 4:-1]
            return re.sub(r'\\(x[0-9a-fA-F]{1,4}|.)',
                          lambda m: chr(int(m.group(1)[1:], 16)) if m.group(1)[0] == "x"
                          else {"0": "\0", "n": "\n", "r": "\r"}.get(m.group(1), m.group(1)),
                          raw)
    return None


class Wine:
    """The private prefix and its server. The server is kept running while the Windows census
    runs, and stopped so that it writes the registry to disk before the Linux census reads it."""

    def __init__(self, prefix, env):
        self.prefix = prefix
        self.env = dict(env, WINEPREFIX=prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")

    def run(self, args, timeout=120):
        return run(args, self.env, timeout)

    def make(self):
        # Made once per build tree: the first run takes a minute longer.
        result = self.run([os.path.join(SOURCE, "scripts", "wine-prefix"), self.prefix], 900)
        if result.returncode != 0:
            raise Setup("scripts/wine-prefix failed: " + result.stderr.decode(errors="replace"))

    def start(self):
        # Kept for half a minute after the last Wine process: long enough between two runs, and
        # it ends by itself should this script be killed.
        self.run(["wineserver", "-p30"])

    def stop(self):
        self.run(["wineserver", "-k"])
        self.run(["wineserver", "-w"])

    def set_data_dir(self, value):
        result = self.run(["wine", "reg", "add", SETTINGS_KEY, "/v", "DataDir", "/t", "REG_SZ",
                           "/d", value, "/f"])
        if result.returncode != 0:
            raise Setup("wine reg add DataDir %r failed (%d)" % (value, result.returncode))

    def check_hives(self, data_dir):
        """After stop(): what the Linux census will read."""
        found = hive_string(hive_section(os.path.join(self.prefix, "user.reg"),
                                         "Software\\RimArts\\B2\\Settings"), "DataDir")
        if found != data_dir:
            raise Setup("user.reg holds DataDir %r, not %r" % (found, data_dir))
        acp = hive_string(hive_section(os.path.join(self.prefix, "system.reg"),
                                       "System\\CurrentControlSet\\Control\\Nls\\Codepage"), "ACP")
        if acp != "932":
            raise Setup("system.reg's ANSI code page is %r, not 932: the Japanese locale did not "
                        "take" % acp)


def windows_path(host):
    return "Z:" + host.replace("/", "\\")


def census(cmd, env):
    try:
        result = run(cmd, env)
    except subprocess.TimeoutExpired:
        return {"exit": "timed out", "stdout": "", "stderr": ""}
    return {"exit": result.returncode,
            "stdout": result.stdout.decode("utf-8", errors="backslashreplace"),
            "stderr": result.stderr.decode("utf-8", errors="backslashreplace")}


# What Wine itself says on standard error (its client and debug channels), not the program.
WINE_NOISE = re.compile(r"^(wine client error:|[0-9a-f]{4}:(err|fixme|warn|trace):).*(\n|$)", re.M)
OPEN_ERROR = re.compile(r"(ファイル .*? は開けません。 ).*$", re.M)
# What only the Linux build says, of the Wine prefix it reads: where to look when it holds no
# DataDir, and a drive letter it maps to no folder.
PREFIX_HINT = re.compile(r"^pelmora-census: (the Wine prefix .* holds no DataDir|none of the [0-9]+ "
                         r"Wine prefix).*(\n|$)", re.M)
DRIVE_HINT = re.compile(r" \((the Wine prefix .* maps no drive|drive .: of the Wine prefix).*; "
                        r"--prefix DIR reads another\)$", re.M)


def fields(result, replace=None):
    """Every field that is compared, by name; `replace` maps a host folder's text to its
    Windows form."""
    def fix(text):
        for old, new in (replace or {}).items():
            text = text.replace(old, new)
        # The open error ends in the system's own text for the failure (strerror on Linux, the
        # message table on Windows): each build words it as its system does, so only the rest of
        # the message is compared.
        return OPEN_ERROR.sub(r"\1(the system's text)", text)
    stderr = DRIVE_HINT.sub("", PREFIX_HINT.sub("", WINE_NOISE.sub("", result["stderr"])))
    out = {"exit code": result["exit"], "stderr": fix(stderr)}
    try:
        report = json.loads(result["stdout"])
    except ValueError:
        out["stdout (no JSON)"] = fix(result["stdout"])
        return out
    for key in ("dataDir", "status", "error"):
        value = report.get(key)
        out[key] = fix(value) if isinstance(value, str) else value
    rows = report.get("rows", [])
    out["rows"] = len(rows)
    for i, row in enumerate(rows):
        for key in ("account", "folder", "folders", "files", "size"):
            value = row.get(key)
            out["row %d %s" % (i, key)] = fix(value) if isinstance(value, str) else value
    return out


def show(value):
    """A value with every character that does not show in a terminal written as \\uXXXX."""
    if not isinstance(value, str):
        return json.dumps(value)
    out = []
    for c in value:
        if c == "\\" or c == '"':
            out.append("\\" + c)
        elif c.isprintable() and c != "\ufffd" and unicodedata.category(c) != "Co":
            out.append(c)
        else:
            out.append("\\u%04x" % ord(c))
    return '"' + "".join(out) + '"'


def differences(linux, windows):
    return [(key, linux.get(key, "(none)"), windows.get(key, "(none)"))
            for key in list(dict.fromkeys([*windows, *linux]))
            if linux.get(key, "(none)") != windows.get(key, "(none)")]


def add_build_arguments(parser):
    """--linux and --windows: the build folders whose censuses are compared."""
    parser.add_argument("--linux", default=os.environ.get("PELMORA_LINUX_BUILD",
                                                          os.path.join(SOURCE, "build", "linux")))
    parser.add_argument("--windows", default=os.environ.get(
        "PELMORA_WINDOWS_BUILD", os.path.join(SOURCE, "build", "windows")))


def census_programs(args):
    """The Linux and the Windows census of the builds `args` name; Setup where one is missing."""
    linux = os.path.join(os.path.abspath(args.linux), "cli", "pelmora-census")
    windows = os.path.join(os.path.abspath(args.windows), "cli", "pelmora-census.exe")
    for exe in (linux, windows):
        if not os.path.exists(exe):
            raise Setup("%s is missing: build it first (scripts/build linux|windows "
                        "pelmora-census)" % exe)
    return linux, windows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_build_arguments(parser)
    parser.add_argument("--only", action="append", default=[])
    parser.add_argument("--show", action="store_true", help="print the Windows census's output")
    args = parser.parse_args()
    linux_census, windows_census = census_programs(args)
    cases = [c for c in CASES if not args.only or any(o in c.name for o in args.only)]
    for exe in (linux_census, windows_census):
        if os.path.exists(os.path.splitext(exe)[0] + ".ini"):
            print("note: %s has a settings file beside it; its debug switch decides the case "
                  "\"DataDir empty\"" % exe)

    cache = os.path.join(os.path.abspath(args.windows), "differential")
    env = dict(os.environ, **japanese_locale(cache))
    # The Linux build is the ASan one. Its leak check is the unit tests' job; here it would only
    # add a second per run, and report glibc's own keeping of the LOCPATH list.
    env["ASAN_OPTIONS"] = "detect_leaks=0"
    wine = Wine(os.path.join(os.path.abspath(args.windows), "wineprefix-differential"), env)
    wine.make()
    drive_c = os.path.join(wine.prefix, "drive_c")

    def prepare(case):
        """The case's fixture, written afresh; the census's arguments for both builds."""
        DataFolder(os.path.join(drive_c, "pelmora"))  # nothing of another case is left
        data = DataFolder(os.path.join(drive_c, *case.host.split("/")))
        case.make(data)
        if not case.host_arg:
            return ["--json"], ["--json"], {}
        windows = windows_path(data.root)
        return (["--json", "--data-dir", data.root], ["--json", "--data-dir", windows],
                {data.root + "/": windows + "\\"})

    groups = list(dict.fromkeys(c.data_dir for c in cases))
    results = {}
    try:
        wine.stop()
        for data_dir in groups:
            group = [c for c in cases if c.data_dir == data_dir]
            wine.start()
            wine.set_data_dir(data_dir)
            for case in group:
                _, windows_args, _ = prepare(case)
                results[case.name] = {"windows": census(["wine", windows_census, *windows_args],
                                                        wine.env)}
            wine.stop()
            wine.check_hives(data_dir)
            for case in group:
                linux_args, _, replace = prepare(case)
                results[case.name]["linux"] = census([linux_census, *linux_args], wine.env)
                results[case.name]["replace"] = replace
    finally:
        wine.stop()

    differing = 0
    for case in cases:
        r = results[case.name]
        diff = differences(fields(r["linux"], r["replace"]), fields(r["windows"]))
        differing += bool(diff)
        print("%-9s %s%s" % ("DIFFERENT" if diff else "same", case.name,
                             "  [Wine: %s]" % case.wine if case.wine else ""))
        if args.show:
            print("    " + r["windows"]["stdout"].replace("\n", "\n    ") + r["windows"]["stderr"])
        for key, linux, windows in diff:
            print("    %-16s linux %s\n    %-16s wine  %s" % (key, show(linux), "", show(windows)))
    print("%d of %d cases differ" % (differing, len(cases)))
    return 1 if differing else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Setup as e:
        print("differential: %s" % e, file=sys.stderr)
        sys.exit(2)
