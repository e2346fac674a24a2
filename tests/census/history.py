#!/usr/bin/env python3
"""The census over time: two censuses of a changing data folder saved to a history file and
compared, in every format; a save that fails leaves the history as it was; a damaged history line
is skipped with a warning; the default history file is where the help says.

Usage: history.py CENSUS [--wine]   (CENSUS: the built program; --wine runs a Windows build)
"""
import csv
import io
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "fixtures"))
from census_run import Census, Checks  # noqa: E402
from datafolder import DataFolder, mailbox_ini  # noqa: E402

CENSUS = sys.argv[1]
WINE = "--wine" in sys.argv[2:]
census = Census(CENSUS, WINE)
win = census.path
check = Checks()


def run(args, env=None):
    return census.run(args, env, text=True)


def ini_size(account):
    return len(mailbox_ini(account, encoding="utf-8-bom"))


def main():
    root = tempfile.mkdtemp(prefix="pelmora-history-")
    try:
        return cases(root)
    finally:
        for dirpath, _, names in os.walk(root):
            for name in names:
                os.chmod(os.path.join(dirpath, name), 0o644)
        shutil.rmtree(root)


def cases(root):
    data = DataFolder(os.path.join(root, "data"))
    # Then: three mailboxes. Now: 受信箱 grew by a folder, a file and 1000 bytes, big is unchanged,
    # old is gone (off the list) and new is new.
    box = {"encoding": "utf-8-bom"}
    data.mailbox("仕事\\受信箱", "山田", files={"a.eml": 100}, **box)
    data.mailbox("big", "Big", files={"x.eml": 5000}, **box)
    data.mailbox("old", "山田", files={"o.eml": 40}, **box)
    data.folder_list(["仕事\\受信箱", "big", "old"], **box)
    history = os.path.join(root, "h", "deeper", "history.jsonl")  # its folders made by --save
    given = ["--data-dir", win(data.root)]

    code, out, err = run(given + ["--save=" + win(history)])
    check("save: status", code == 0, "got %d, %r" % (code, err))
    check("save: prints the census", out.count("\n") == 3, repr(out))
    with open(history, encoding="utf-8") as f:
        lines = f.read().splitlines()
    check("save: one line", len(lines) == 1, repr(lines))
    saved = json.loads(lines[0])
    check("save: format and version", saved["format"] == "pelmora-history"
          and saved["version"] == 1, repr(saved))
    check("save: time is UTC ISO 8601", len(saved["time"]) == 20 and saved["time"].endswith("Z")
          and saved["time"][10] == "T", saved["time"])
    check("save: mailboxes", [(b["line"], b["account"], b["folders"], b["files"], b["bytes"])
                              for b in saved["mailBoxes"]] == [
        ("仕事\\受信箱", "山田", 0, 2, 100 + ini_size("山田")),
        ("big", "Big", 0, 2, 5000 + ini_size("Big")),
        ("old", "山田", 0, 2, 40 + ini_size("山田"))], repr(saved["mailBoxes"]))

    data.mailbox("仕事\\受信箱", "山田", files={"sub/b.eml": 1000}, **box)
    data.mailbox("new", "Neu", files={"n.eml": 2048}, **box)
    data.folder_list(["仕事\\受信箱", "big", "new"], **box)
    inbox = 1100 + ini_size("山田")
    compare = given + ["--compare=" + win(history)]

    # TSV: the change columns and the mark; gone after the census's own rows.
    code, out, err = run(compare + ["--total", "--verbose"])
    check("tsv: status", code == 0, "got %d, %r" % (code, err))
    want = ["山田\t仕事\\受信箱\t1\t3\t%d\t1\t1\t1000\t" % inbox,
            "Big\tbig\t0\t2\t%d\t0\t0\t0\t" % (5000 + ini_size("Big")),
            "Neu\tnew\t0\t2\t%d\t0\t2\t%d\tnew" % (2048 + ini_size("Neu"), 2048 + ini_size("Neu")),
            "山田\told\t\t\t\t0\t-2\t%d\tgone" % -(40 + ini_size("山田")),
            # The total's label after its numbers and the empty mark, where du -c puts it.
            "\t\t1\t7\t%d\t1\t1\t%d\t\ttotal" % (inbox + 5000 + ini_size("Big") + 2048
                                                   + ini_size("Neu"),
                                                   1000 + 2048 + ini_size("Neu") - 40
                                                   - ini_size("山田"))]
    check("tsv: rows", out.splitlines() == want, repr(out.splitlines()))
    first = err.splitlines()[0] if err else ""
    check("verbose: first line names the census and how long ago",
          first.startswith("pelmora-census: compared with the census of " + saved["time"] +
                           " (just now) in "), repr(err))

    # --human-readable: signs on every change, sizes as du -h.
    code, out, _ = run(compare + ["--human-readable", "--sort=growth"])
    rows = [line.split("\t") for line in out.splitlines()]
    check("human: signed", [r[5:9] for r in rows] == [
        ["0", "+2", "+2.1K", "new"], ["+1", "+1", "+1000", ""], ["0", "0", "0", ""],
        ["0", "-2", "-" + str(40 + ini_size("山田")), "gone"]], repr(rows))
    check("sort by growth", [r[1] for r in rows] == ["new", "仕事\\受信箱", "big", "old"],
          repr(rows))

    # CSV: the header names the new columns; a CSV reader reads the same numbers.
    code, out, _ = run(compare + ["--csv", "--total"])
    table = list(csv.reader(io.StringIO(out.lstrip("\ufeff"), newline="")))
    check("csv: header", table[0] == ["account", "folder", "folders", "files", "size",
                                      "folders change", "files change", "size change", "since"],
          repr(table[0]))
    check("csv: rows", [r[5:] for r in table[1:]] == [w.split("\t")[5:] for w in want],
          repr(table))

    # JSON: a change object and since on each row, the change of the total.
    code, out, _ = run(compare + ["--json", "--total"])
    report = json.loads(out)
    check("json: changes", [(r["folder"], r["change"], r["since"]) for r in report["rows"]] == [
        ("仕事\\受信箱", {"folders": 1, "files": 1, "size": 1000}, None),
        ("big", {"folders": 0, "files": 0, "size": 0}, None),
        ("new", {"folders": 0, "files": 2, "size": 2048 + ini_size("Neu")}, "new"),
        ("old", {"folders": 0, "files": -2, "size": -(40 + ini_size("山田"))}, "gone")],
          repr(report["rows"]))
    check("json: gone has no numbers now", report["rows"][3]["size"] is None, repr(report))
    check("json: total change", report["total"]["change"] == {
        "folders": 1, "files": 1, "size": 1000 + 2048 + ini_size("Neu") - 40 - ini_size("山田")},
          repr(report["total"]))

    # N-th latest: a second save; 1 is the one just made (no change), 2 the first one.
    code, _, err = run(given + ["--save=" + win(history)])
    check("second save: status", code == 0, repr(err))
    # N counts in the file --save names, which is read before it grows (a copy each time).
    def nth(n):
        copy = os.path.join(root, "nth-%s.jsonl" % n)
        shutil.copy(history, copy)
        return run(given + ["--save=" + win(copy), "--compare=" + n])
    for n, inbox_change in (("1", "0"), ("2", "1000")):
        code, out, _ = nth(n)
        check("compare=%s" % n, out.splitlines()[0].split("\t")[7] == inbox_change, repr(out))
    code, out, err = nth("9")
    check("compare=9: says so and prints the census", code == 0 and "fewer than 9" in err
          and out.splitlines()[0].count("\t") == 4, repr((code, out, err)))

    # Nothing saved yet for this data folder: the plain census and a note.
    other = DataFolder(os.path.join(root, "other"))
    other.mailbox("box", "a", files={"m.eml": 1}, **box)
    other.folder_list(["box"], **box)
    code, out, err = run(["--data-dir", win(other.root),
                          "--save=" + win(os.path.join(root, "none")), "--compare"])
    check("nothing saved: status", code == 0, repr(err))
    check("nothing saved: says so", "nothing to compare with" in err, repr(err))
    check("nothing saved: the census", out == "a\tbox\t0\t2\t%d\n" % (1 + ini_size("a")), repr(out))

    # A damaged history: a line cut short, a line of no JSON, a census of a later format. Each is
    # skipped with a warning that names its line; the good line before them is compared with.
    damaged = os.path.join(root, "damaged.jsonl")
    with open(history, encoding="utf-8") as f:
        good = f.readline()
    later = json.loads(good)
    later["version"] = 99
    with open(damaged, "w", encoding="utf-8", newline="") as f:
        f.write(good + good[: len(good) // 2] + "\nnot json at all\n" + json.dumps(later) + "\n")
    code, out, err = run(compare[:-1] + ["--compare=" + win(damaged)])
    check("damaged: status", code == 0, repr(err))
    check("damaged: compared with the good line", out.splitlines()[0].split("\t")[7] == "1000",
          repr(out))
    warned = [l for l in err.splitlines() if "damaged line skipped" in l]
    check("damaged: a warning a line", len(warned) == 3 and all(
        ":%d:" % n in w for n, w in zip((2, 3, 4), warned)), repr(err))
    check("damaged: --quiet", "damaged" not in run(compare[:-1] + ["--quiet", "--compare=" +
                                                                   win(damaged)])[2])
    # A save to a damaged history keeps every line of it and adds one.
    with open(damaged, "rb") as f:
        before = f.read()
    code, _, err = run(given + ["--save=" + win(damaged)])
    with open(damaged, "rb") as f:
        after = f.read()
    check("damaged: save appends", code == 0 and after.startswith(before)
          and after.count(b"\n") == before.count(b"\n") + 1, repr(err))

    # A census saved by hand a month before: how long ago is said in words.
    old = json.loads(good)
    old["time"] = "2001-01-01T00:00:00Z"
    hand = os.path.join(root, "hand.jsonl")
    with open(hand, "w", encoding="utf-8") as f:
        f.write(json.dumps(old, ensure_ascii=False) + "\n")
    code, _, err = run(given + ["--verbose", "--compare=" + win(hand)])
    check("long ago", "2001-01-01T00:00:00Z (" in err and "years ago)" in err, repr(err))

    # A save that fails: the history cannot be replaced (read-only), or its folder cannot be made
    # (a file stands where it would be). Exit 1 with the reason; the history as it was.
    readonly = os.path.join(root, "readonly.jsonl")
    shutil.copy(history, readonly)
    os.chmod(readonly, 0o444)
    with open(readonly, "rb") as f:
        before = f.read()
    code, out, err = run(given + ["--save=" + win(readonly)])
    with open(readonly, "rb") as f:
        after = f.read()
    check("read-only: status 1", code == 1, "got %d" % code)
    check("read-only: the reason", "cannot save the census to" in err and err.count("\n") == 1,
          repr(err))
    check("read-only: history intact", before == after)
    check("read-only: no file left beside it", sorted(os.listdir(root)).count("readonly.jsonl") == 1
          and not any(n.endswith(".tmp") for n in os.listdir(root)), repr(os.listdir(root)))
    check("read-only: the census still printed", out.count("\n") == 3, repr(out))
    blocker = os.path.join(root, "blocker")
    with open(blocker, "w") as f:
        f.write("x")
    code, _, err = run(given + ["--save=" + win(os.path.join(blocker, "history.jsonl"))])
    check("no folder: status 1 and reason", code == 1 and "cannot save the census to" in err,
          repr((code, err)))

    # The default file: $XDG_STATE_HOME/pelmora/history.jsonl, ~/.local/state without it;
    # %LOCALAPPDATA%\Pelmora\history.jsonl on Windows.
    if WINE:
        # Wine sets LOCALAPPDATA from its own profile; cmd tells where.
        shown = subprocess.run(["wine", "cmd", "/c", "echo", "%LOCALAPPDATA%"],
                               capture_output=True, timeout=120).stdout.decode().strip()
        local = subprocess.run(["winepath", "-u", shown], capture_output=True,
                               timeout=120).stdout.decode().strip()
        kept = os.path.join(local, "Pelmora")
        shutil.rmtree(kept, ignore_errors=True)
        code, _, err = run(given + ["--save"])
        check("default file (Windows)", code == 0 and os.path.isfile(
            os.path.join(kept, "history.jsonl")), repr((local, err)))
        code, out, err = run(given + ["--compare"])
        check("default file compared", code == 0 and out.splitlines()[0].count("\t") == 8,
              repr((out, err)))
        shutil.rmtree(kept, ignore_errors=True)
    else:
        state = os.path.join(root, "state")
        code, _, err = run(given + ["--save"], {"XDG_STATE_HOME": state})
        check("default file (XDG_STATE_HOME)", code == 0 and os.path.isfile(
            os.path.join(state, "pelmora", "history.jsonl")), repr(err))
        mode = stat.S_IMODE(os.stat(os.path.join(state, "pelmora")).st_mode)
        check("default folder is private", mode == 0o700, oct(mode))
        home = os.path.join(root, "home")
        code, _, err = run(given + ["--save"], {"XDG_STATE_HOME": "", "HOME": home})
        check("default file (~/.local/state)", code == 0 and os.path.isfile(
            os.path.join(home, ".local", "state", "pelmora", "history.jsonl")), repr(err))
        code, out, err = run(given + ["--compare"], {"XDG_STATE_HOME": "", "HOME": home})
        check("default file compared", code == 0 and out.splitlines()[0].count("\t") == 8,
              repr((out, err)))

    # A history file named for the comparison that is not there is an error, not an empty one.
    code, out, err = run(given + ["--compare=" + win(os.path.join(root, "typo.jsonl"))])
    check("missing named file", code == 1 and "no such history file" in err
          and out.splitlines()[0].count("\t") == 4, repr((code, err)))

    # --sort=growth means nothing without a comparison.
    code, _, err = run(given + ["--sort=growth"])
    check("growth without compare", code == 2 and "--sort=growth needs --compare" in err, repr(err))

    return check.summary()


if __name__ == "__main__":
    sys.exit(main())
