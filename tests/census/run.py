#!/usr/bin/env python3
"""pelmora-census as a script or a person meets it: one table of cases, each run of the built
program on a small data folder made here, checked for its exit status, its standard output and
its standard error.

Usage: run.py CENSUS [--wine]   (CENSUS: the built program; --wine runs a Windows build)
"""
import csv
import io
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "fixtures"))
from census_run import Census, Checks  # noqa: E402
from datafolder import DataFolder  # noqa: E402
from terminal import Terminal  # noqa: E402

CENSUS = sys.argv[1]
WINE = "--wine" in sys.argv[2:]
census = Census(CENSUS, WINE)
# The program as cmd names it: its Windows path through Wine's Z: drive.
CENSUS_WINDOWS = "Z:" + os.path.abspath(CENSUS).replace("/", "\\")
check = Checks()


def make_data(root):
    """Three mailboxes, each with its MailBox.ini beside mails of 5 and 3000, 2 000 000, 7 and 9 bytes; one account name with
    terminal escapes; one folder that only root may read (made unreadable by the caller)."""
    data = DataFolder(os.path.join(root, "data"))
    boxes = {
        "仕事\\受信箱": ("山田 太郎（仕事）", {"a.eml": 5, "sub/b.eml": 3000}),
        "big": ("\x1b]0;pwned\x07\x1b[31mEvil", {"x.eml": 2_000_000}),
        "locked": ("山田", {"open.eml": 7, "shut/c.eml": 9}),
    }
    for folder, (account, files) in boxes.items():
        data.mailbox(folder, account, files=files, encoding="utf-8-bom")
    data.folder_list(list(boxes), encoding="utf-8-bom")
    return data.root


def progress_on_a_terminal(root):
    """A census long enough to show its progress line (one mailbox listed 20 000 times), with
    standard error on a pseudo-terminal: the line is drawn and erased at the end."""
    many = DataFolder(os.path.join(root, "many"))
    many.mailbox("box", "a", encoding="utf-8")
    many.folder_list(["box"] * 20000, encoding="utf-8")
    term = Terminal([CENSUS, "--data-dir", many.root])
    code = term.finish()
    text = term.seen.decode("utf-8", "replace")
    check("progress: status", code == 0, "got %d" % code)
    check("progress: drawn", "/20000 mailboxes counted" in text, repr(text[:200]))
    parts = text.split("\r")  # each redraw starts at the line's start; the last one blanks it
    check("progress: erased", len(parts) > 2 and parts[-1] == "" and parts[-2].strip() == "",
          repr(text[-200:]))


def bottles_only_home(root):
    """A home whose only Wine prefix is a Bottles one of code page 932, under a UTF-8 locale and
    without WINEPREFIX: its mailbox's MailBox.ini names the account in CP932. The census reads
    that prefix for a data folder given through its drive, as a host path and relative to the
    working folder."""
    home = os.path.join(root, "home")
    prefix = os.path.join(home, ".local/share/bottles/bottles/Mail")
    data = DataFolder(os.path.join(prefix, "drive_c/users/me/mail"))
    data.folder_list(["Inbox"])
    data.mailbox("Inbox", "山田", encoding="cp932")
    os.makedirs(os.path.join(prefix, "dosdevices"))
    os.symlink("../drive_c", os.path.join(prefix, "dosdevices/c:"))
    with open(os.path.join(prefix, "user.reg"), "w", newline="") as f:
        f.write("WINE REGISTRY Version 2\n\n[Software\\\\RimArts\\\\B2\\\\Settings] 1\n"
                "\"DataDir\"=\"C:\\\\users\\\\me\\\\mail\\\\\"\n")
    with open(os.path.join(prefix, "system.reg"), "w", newline="") as f:
        f.write("WINE REGISTRY Version 2\n\n"
                "[System\\\\CurrentControlSet\\\\Control\\\\Nls\\\\Codepage] 1\n"
                "\"ACP\"=\"932\"\n\"OEMCP\"=\"932\"\n")
    env = {"HOME": home, "WINEPREFIX": "", "LC_ALL": "", "LC_CTYPE": "", "LANG": "en_US.UTF-8"}
    row = "山田\tInbox\t0\t1\t"
    dirs = {"drive": "C:\\users\\me\\mail\\", "host": data.root,
            "relative": os.path.relpath(data.root)}
    for name, folder in dirs.items():
        code, out, err = census.run(["--data-dir", folder], env)
        text = out.decode("utf-8", "replace")
        check("bottles only, %s: status" % name, code == 0, "got %d, stderr %r" % (code, err))
        check("bottles only, %s: row" % name, text.startswith(row), repr(text))
    code, out, _ = census.run([], env)
    check("bottles only, registry", out.decode("utf-8", "replace").startswith(row), repr(out))


def console_code_page_kept(given, missing):
    """On a Windows console, the census writes UTF-16 and leaves the console's code page as it
    found it: after a census, after an error and after a usage error. Wine has a console only on a
    terminal, so cmd runs under script(1)."""
    runs = {"census": given, "error": ["--data-dir", missing], "usage": ["--sort=name"]}
    for name, args in runs.items():
        line = " ".join(['"%s"' % a if " " in a else a for a in args])
        command = 'wine cmd /c "chcp & %s %s & chcp"' % (CENSUS_WINDOWS, line)
        result = subprocess.run(["script", "-qec", command, "/dev/null"], capture_output=True,
                                timeout=300)
        text = result.stdout.decode("utf-8", "replace")
        pages = re.findall(r"Active code page: (\d+)", text)
        check("code page after " + name, len(pages) == 2 and pages[0] == pages[1], repr(pages))


def csv_for_spreadsheets(root):
    """Names a spreadsheet would run as formulas, from MailBox.ini and from Folder.lst: the CSV's
    bytes mark each as text with a leading ', quote the fields that hold a quote or a comma, and
    read back through a CSV reader as one field each."""
    data = DataFolder(os.path.join(root, "formulas"))
    boxes = [  # (folder, account)
        ("=1+2", '=HYPERLINK("http://x","y")'),
        ("+81-3-1234", "=cmd|' /C calc'!A0"),
        ("@SUM(1,2)", "-2+3"),
        ("plain", 'say "hi", then go'),
    ]
    for folder, account in boxes:
        data.mailbox(folder, account, encoding="utf-8-bom")
    data.folder_list([folder for folder, _ in boxes], encoding="utf-8-bom")
    code, out, err = census.run(["--csv", "--data-dir", census.path(data.root)])
    check("csv formulas: status", code == 0, "got %d, stderr %r" % (code, err))
    size = len("\ufeff[Account]\r\nName=\r\n".encode("utf-8"))  # each MailBox.ini, its name aside
    want = ("\ufeffaccount,folder,folders,files,size\r\n"
            "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",'=1+2,0,1,%d\r\n"
            "'=cmd|' /C calc'!A0,'+81-3-1234,0,1,%d\r\n"
            "'-2+3,\"'@SUM(1,2)\",0,1,%d\r\n"
            "\"say \"\"hi\"\", then go\",plain,0,1,%d\r\n") % tuple(
                size + len(account.encode("utf-8")) for _, account in boxes)
    text = out.decode("utf-8", "replace")
    check("csv formulas: bytes", text == want, repr(text))
    rows = list(csv.reader(io.StringIO(text[1:], newline="")))
    marked = lambda name: "'" + name if name[0] in "=+-@" else name
    check("csv formulas: read back", [row[:2] for row in rows[1:]] == [
        [marked(account), marked(folder)] for folder, account in boxes], repr(rows))


def main():
    root = tempfile.mkdtemp(prefix="pelmora-census-")
    os.chmod(root, 0o755)
    data = make_data(root)
    for dirpath, dirnames, filenames in os.walk(root):
        for d in dirnames:
            os.chmod(os.path.join(dirpath, d), 0o755)
        for f in filenames:
            os.chmod(os.path.join(dirpath, f), 0o644)
    shut = os.path.join(data, "locked", "shut")
    os.chmod(shut, 0o000)
    given = ["--data-dir", census.path(data)]
    nobody = not WINE  # Wine runs every file as readable as the user it runs as
    empty = tempfile.mkdtemp(prefix="pelmora-prefix-")
    head = "山田 太郎（仕事）\t仕事\\受信箱\t1\t3\t3051\n"
    evil = "\\x1b]0;pwned\\x07\\x1b[31mEvil\tbig\t0\t2\t2000040\n"
    locked_all = "山田\tlocked\t1\t3\t43\n"
    locked_readable = "山田\tlocked\t1\t2\t34\n"
    warning = "pelmora-census: cannot read '%s': " % (
        (census.path(data) + "\\locked\\shut") if WINE else shut)

    cases = [
        # name, args, run as nobody, exit status, stdout test, stderr test
        ("census", given, False, 0, lambda o: o == head + evil + locked_all, lambda e: e == ""),
        ("unreadable folder warns, exits 1", given, nobody, 1 if nobody else 0,
         lambda o: o.endswith(locked_readable if nobody else locked_all),
         lambda e: (e.startswith(warning) and e.count("\n") == 1) if nobody else e == ""),
        ("quiet drops the warning", ["-q"] + given, nobody, 1 if nobody else 0, None,
         lambda e: e == ""),
        ("verbose prints the status line", ["--verbose"] + given, False, 0, None,
         lambda e: e == "pelmora-census: データフォルダ：%s%s\n" % (
             census.path(data), "\\" if WINE else "/")),
        ("no data folder", [], False, 3, lambda o: o == "",
         lambda e: e.startswith("pelmora-census: データフォルダが見つかりません。\n") and
         (e.count("\n") == 1 if WINE else "(WINEPREFIX) holds no DataDir" in e)),
        ("error", ["--data-dir", census.path(os.path.join(root, "none"))], False, 1, None,
         lambda e: e.startswith("pelmora-census: ファイル ") and not e.endswith(" \n")
         and e.count("\n") == 1),
        ("usage", ["--sort=name"], False, 2, None,
         lambda e: e.startswith("pelmora-census: --sort takes")),
        ("total", ["--total"] + given, False, 0,
         lambda o: o.endswith("\n\t\t2\t8\t2003134\ttotal\n"), None),
        ("human sizes", ["--human-readable", "-c"] + given, False, 0,
         lambda o: [l.split("\t")[4] for l in o.splitlines()] == ["3.0K", "2.0M", "43", "2.0M"],
         None),
        ("sort by size", ["--sort=size"] + given, False, 0,
         lambda o: [l.split("\t")[1] for l in o.splitlines()] == ["big", "仕事\\受信箱", "locked"],
         None),
        ("sort by files", ["--sort=files"] + given, False, 0,
         lambda o: [l.split("\t")[1] for l in o.splitlines()] == ["仕事\\受信箱", "locked", "big"],
         None),
        ("sort by folders", ["--sort", "folders"] + given, False, 0,
         lambda o: [l.split("\t")[1] for l in o.splitlines()] == ["仕事\\受信箱", "locked", "big"],
         None),
        ("sort by folder", ["--sort=folder"] + given, False, 0,
         lambda o: [l.split("\t")[1] for l in o.splitlines()] == ["big", "locked", "仕事\\受信箱"],
         None),
        ("sort by account", ["--sort=account"] + given, False, 0,
         lambda o: [l.split("\t")[1] for l in o.splitlines()] == ["big", "locked", "仕事\\受信箱"],
         None),
    ]
    for name, args, as_nobody, status, out_ok, err_ok in cases:
        env = {"WINEPREFIX": empty} if not WINE and not args else None
        code, out, err = census.run(args, env, as_nobody)
        text = out.decode("utf-8", "replace")
        check(name + ": status", code == status, "got %d, stderr %r" % (code, err))
        if out_ok:
            check(name + ": output", out_ok(text), repr(text))
        if err_ok:
            check(name + ": stderr", err_ok(err), repr(err))

    # JSON: the host path of each mailbox folder; escapes kept as JSON's.
    code, out, _ = census.run(["--json", "--total"] + given)
    report = json.loads(out)
    paths = [row["path"] for row in report["rows"]]
    want = [census.path(data) + ("\\仕事\\受信箱" if WINE else "/仕事/受信箱"),
            census.path(data) + ("\\big" if WINE else "/big")]
    check("json path", paths[:2] == want, repr(paths))
    check("json account escapes", report["rows"][1]["account"] == "\x1b]0;pwned\x07\x1b[31mEvil")
    check("json total", report["total"] == {"folders": 2, "files": 8, "size": 2003134},
          repr(report.get("total")))

    # CSV: byte-order mark, CRLF, a header; read back by a CSV reader.
    code, out, _ = census.run(["--csv"] + given)
    check("csv mark", out.startswith(b"\xef\xbb\xbf"), repr(out[:8]))
    check("csv line ends", out.count(b"\r\n") == 4 and out.count(b"\n") == 4, repr(out))
    rows = list(csv.reader(io.StringIO(out[3:].decode("utf-8"), newline="")))
    check("csv rows", rows[0] == ["account", "folder", "folders", "files", "size"]
          and rows[1] == ["山田 太郎（仕事）", "仕事\\受信箱", "1", "3", "3051"], repr(rows))

    # TSV read back by cut and by a TSV reader: the folder as written.
    code, out, _ = census.run(given)
    cut = subprocess.run(["cut", "-f2"], input=out, capture_output=True).stdout.decode("utf-8")
    check("tsv cut", cut.splitlines() == ["仕事\\受信箱", "big", "locked"], repr(cut))
    rows = list(csv.reader(io.StringIO(out.decode("utf-8")), delimiter="\t",
                           quoting=csv.QUOTE_NONE))
    check("tsv reader", rows[0][1] == "仕事\\受信箱" and len(rows) == 3, repr(rows))
    check("no control characters", not any(b < 0x20 and b not in (9, 10) or b == 0x7F
                                           for b in out), repr(out))

    csv_for_spreadsheets(root)
    if not WINE:
        progress_on_a_terminal(root)
        bottles_only_home(root)
    else:
        console_code_page_kept(given, census.path(os.path.join(root, "none")))

    os.chmod(shut, 0o755)
    return check.summary()


if __name__ == "__main__":
    sys.exit(main())
