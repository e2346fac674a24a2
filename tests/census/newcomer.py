#!/usr/bin/env python3
"""pelmora-census (Linux build) as a new user meets it: fake homes laid out as each prefix manager
lays them out, the errors and what they tell the user to do, du's command-line conventions, and
the terminal (the progress line at 40 columns on a pseudo-terminal, escaped controls and
bidirectional marks).

Usage: newcomer.py CENSUS
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "fixtures"))
from census_run import Census, Checks  # noqa: E402
from datafolder import DataFolder  # noqa: E402
from terminal import Terminal  # noqa: E402

CENSUS = sys.argv[1]
census = Census(CENSUS)
check = Checks()
KEY = "[Software\\\\RimArts\\\\B2\\\\Settings] 1\n"


def run(args, home, env=None):
    """The census in `home`, with no prefix or XDG folder named but those of `env`."""
    return census.run(args, {"WINEPREFIX": None, "XDG_DATA_HOME": None, "XDG_CONFIG_HOME": None,
                             "HOME": home, "LANG": "C.UTF-8", "LC_ALL": "", **(env or {})},
                      text=True)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def prefix(path, data_dir=None):
    """A Wine prefix at path whose drive C: is its drive_c, and whose user.reg holds data_dir (a
    folder below drive_c, with a mailbox) or no key at all."""
    os.makedirs(os.path.join(path, "drive_c"), exist_ok=True)
    os.makedirs(os.path.join(path, "dosdevices"), exist_ok=True)
    if not os.path.lexists(os.path.join(path, "dosdevices/c:")):
        os.symlink("../drive_c", os.path.join(path, "dosdevices/c:"))
    hive = "WINE REGISTRY Version 2\n\n"
    if data_dir:
        hive += KEY + "\"DataDir\"=\"C:\\\\%s\\\\\"\n" % data_dir
        data = DataFolder(os.path.join(path, "drive_c", data_dir), fresh=False)
        data.mailbox("Inbox", "me", encoding="utf-8")
        data.folder_list(["Inbox"], encoding="utf-8")
    write(os.path.join(path, "user.reg"), hive)
    return path


def used(out):
    """The prefix --prefixes marks used."""
    for line in out.splitlines():
        fields = line.split("\t")
        if len(fields) == 4 and fields[3] == "used":
            return fields[0]
    return None


def places(root):
    """Every new place the search looks in, each in a fake home of its own: --prefixes uses the
    prefix there, and a census reads its mailbox."""
    layouts = {
        "XDG_DATA_HOME Bottles": ({"XDG_DATA_HOME": "{h}/xdata"}, "xdata/bottles/bottles/Mail", {}),
        "XDG_DATA_HOME Steam": ({"XDG_DATA_HOME": "{h}/xdata"},
                                "xdata/Steam/steamapps/compatdata/1/pfx", {}),
        "XDG_CONFIG_HOME Lutris": ({"XDG_CONFIG_HOME": "{h}/xconf"}, "games/mail",
                                   {"xconf/lutris/games/mail.yml":
                                    "game:\n  exe: b2.exe  # the client\n  prefix: {h}/games/mail"
                                    "  # where it lives\n  env:\n    prefix: /nowhere\n"}),
        "Steam library": ({}, "Library/steamapps/compatdata/2/pfx",
                          {".local/share/Steam/steamapps/libraryfolders.vdf":
                           '"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"{h}/Library"\n\t}\n}\n'}),
        "Flatpak Steam": ({}, ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/"
                              "compatdata/3/pfx", {}),
        "Flatpak Lutris": ({}, "lutris/flat", {".var/app/net.lutris.Lutris/data/lutris/games/a.yml":
                                               "game:\n  prefix: \"{h}/lutris/fl\\x61t\"\n"}),
        "Bottles custom path": ({}, "MyBottles/Work", {".local/share/bottles/data.yml":
                                                       "custom_bottles_path: {h}/MyBottles\n"}),
        "Bottles Flatpak custom path": ({}, "FlatBottles/Work",
                                        {".var/app/com.usebottles.bottles/data/bottles/data.yml":
                                         "custom_bottles_path: ~/FlatBottles\n"}),
    }
    for name, (env, where, files) in layouts.items():
        home = tempfile.mkdtemp(prefix="home-", dir=root)
        env = {k: v.replace("{h}", home) for k, v in env.items()}
        for path, text in files.items():
            write(os.path.join(home, path), text.replace("{h}", home))
        prefix(os.path.join(home, where), "mail")
        prefix(os.path.join(home, ".wine"))  # the old place, without the client
        code, out, err = run(["--prefixes"], home, env)
        check(name + ": --prefixes", code == 0, "got %d, %r" % (code, err))
        check(name + ": used", used(out) == os.path.join(home, where), repr(out))
        code, out, err = run([], home, env)
        check(name + ": census", code == 0 and out.startswith("me\tInbox\t0\t1\t"),
              "got %d, %r %r" % (code, out, err))


def errors(root):
    home = tempfile.mkdtemp(prefix="home-", dir=root)
    # Nothing found: where it looked, how many, and the ways on.
    for args in ([], ["--prefixes"]):
        code, out, err = run(args, home)
        lines = err.splitlines()
        check("nothing found %s: status" % args, code == 3, "got %d" % code)
        hint = lines[-1] if lines else ""
        check("nothing found %s: hint" % args,
              hint.startswith("pelmora-census: none of the 0 Wine prefixes looked at") and
              all(w in hint for w in ("~/.wine", "Bottles", "Lutris", "Steam", "--prefix DIR",
                                      "WINEPREFIX", "--data-dir DIR", "--prefixes")), repr(err))
    code, _, err = run([], home, {"XDG_DATA_HOME": home + "/xdata"})
    check("nothing found: XDG named", "~/xdata" in err, repr(err))
    # A --prefix that will not do is a usage error that says why.
    not_prefix = tempfile.mkdtemp(prefix="plain-", dir=root)
    write(os.path.join(not_prefix, "file"), "x")
    for name, given, why in (("missing", os.path.join(root, "nonexistent"), "there is no folder"),
                             ("a file", os.path.join(not_prefix, "file"), "is not a folder"),
                             ("no user.reg", not_prefix, "holds no user.reg")):
        for args in (["--prefix", given], ["--prefixes", "--prefix=" + given]):
            code, out, err = run(args, home)
            check("--prefix %s %s: status" % (name, args[0]), code == 2, "got %d %r" % (code, err))
            check("--prefix %s: says why" % name,
                  err.startswith("pelmora-census: --prefix %s: " % given) and why in err and
                  err.count("\n") == 1, repr(err))
    # A WINEPREFIX without the client: named, with what to do; its control bytes escaped.
    empty = prefix(os.path.join(root, "empty\x1b[2J"))
    code, _, err = run([], home, {"WINEPREFIX": empty})
    check("WINEPREFIX without DataDir: status", code == 3, "got %d" % code)
    check("WINEPREFIX without DataDir: hint", "(WINEPREFIX) holds no DataDir" in err and
          "empty\\x1b[2J" in err and "\x1b" not in err, repr(err))
    # A path error names the path, as du does.
    data = DataFolder(os.path.join(root, "data"))
    data.folder_list(["missing"], encoding="utf-8")
    code, _, err = run([data.root], home)
    check("path error: status", code == 1, "got %d" % code)
    check("path error: named", err == "pelmora-census: '%s/missing': 指定されたパスが見つかりません\n"
          % data.root, repr(err))
    # A drive the prefix does not map: said so.
    mapped = prefix(os.path.join(home, ".wine"))
    code, _, err = run(["--data-dir", "Q:\\mail\\"], home)
    check("unmapped drive: status", code == 1, "got %d" % code)
    check("unmapped drive: said", "the Wine prefix %s maps no drive Q:" % mapped in err and
          "--prefix DIR" in err and err.count("\n") == 1, repr(err))


def conventions(root):
    home = tempfile.mkdtemp(prefix="home-", dir=root)
    data = os.path.join(prefix(os.path.join(root, "conv"), "mail"), "drive_c", "mail")
    want = "me\tInbox\t0\t1\t"
    cases = [
        (["-ch", data], lambda o: o.startswith(want) and o.endswith("\ttotal\n")),
        ([data, "--hum", "-c"], lambda o: o.startswith(want) and o.endswith("\ttotal\n")),
        (["--", data], lambda o: o.startswith(want)),
        (["--js", data], lambda o: o.startswith("{")),
        (["--sort=size", "--reverse", data], lambda o: o.startswith(want)),
    ]
    for args, ok in cases:
        code, out, err = run(args, home)
        check("conventions %s" % args, code == 0 and ok(out), "got %d %r %r" % (code, out, err))
    for args, what in ((["--json", "--csv", data], "--json and --csv exclude each other"),
                       (["-qv", data], "--quiet and --verbose exclude each other"),
                       (["--pre", data], "ambiguous"),
                       ([data, data], "unexpected argument"),
                       (["\x1b]0;T\x07--x"], None),
                       (["--x\x1b]0;T\x07"], "unknown option --x\\x1b]0;T\\x07"),
                       (["--sort=\x1b[2J"], "\\x1b[2J"),
                       (["--sort=a\u202egnp.exe\u202c"], "a\\xe2\\x80\\xaegnp.exe\\xe2\\x80\\xac")):
        code, out, err = run(args, home)
        if what is None:  # an operand: the data folder, named escaped
            check("control bytes in an operand", code == 1 and "\x1b" not in err and "\x07" not in err,
                  "got %d %r" % (code, err))
            continue
        check("refused %s" % args, code == 2 and what in err and err.count("\n") == 1, repr(err))
        check("refused %s: nothing raw" % args, not re.search("[\x00-\x08\x0b-\x1f\x7f\u202a-\u202e]",
                                                               err), repr(err))
    # Bidirectional marks in a name reach the error escaped.
    code, _, err = run([os.path.join(root, "user\u202egnp.exe\u202c")], home)
    check("bidi in a message", "user\\xe2\\x80\\xaegnp.exe\\xe2\\x80\\xac" in err and
          "\u202e" not in err, repr(err))


def narrow_terminal(root):
    """A census long enough to show its progress line, on a pseudo-terminal of 40 columns, then
    of 30 (SIGWINCH): no drawing is ever wider than a line, so none wraps."""
    many = DataFolder(os.path.join(root, "many"))
    many.mailbox("box", "a", encoding="utf-8")
    many.folder_list(["box"] * 40000, encoding="utf-8")
    term = Terminal([CENSUS, many.root], columns=40)
    at = 0
    if term.read_until(b"/40000"):
        at = len(term.seen)
        term.resize(30)
    code = term.finish()
    seen = term.seen
    before = seen[:at].decode("utf-8", "replace").split("\r")
    after = seen[at:].decode("utf-8", "replace").split("\r")
    check("narrow: status", code == 0, "got %d" % code)
    check("narrow: drawn", any("/40000" in p for p in before), repr(seen[:300]))
    check("narrow: 40 columns", max(len(p) for p in before) <= 39, repr(max(before, key=len)))
    # After the resize has been read (one redraw may still be on its way), 29 at most.
    check("narrow: 30 columns", len(after) > 3 and max(len(p) for p in after[2:]) <= 29,
          repr(max(after[2:] or [""], key=len)))
    check("narrow: no line feed", b"\n" not in seen, repr(seen[-200:]))


def main():
    root = tempfile.mkdtemp(prefix="pelmora-newcomer-")
    places(root)
    errors(root)
    conventions(root)
    narrow_terminal(root)
    return check.summary()


if __name__ == "__main__":
    sys.exit(main())
