#!/usr/bin/env python3
"""The Linux census against the Windows census under Wine, on generated MailBox.ini and Folder.lst.

Usage: tests/differential/generative.py [--ini N] [--lst N] [--seed S] [--minimise]
                                        [--linux BUILD] [--windows BUILD]

Makes N generated MailBox.ini cases (a data folder of --per-folder mailboxes each, one census
covering them all) and N generated Folder.lst cases (a data folder each, with the folders it
names), below C:\\gen\\ of a private prefix. Each round writes a batch of data folders, runs the
Windows census over all of them in one cmd.exe started once under Wine, runs the Linux census on
each, and compares every field (as run.py does). A case that differs is printed with its bytes;
with --minimise it is first cut down to a small input that still differs. Differences that
docs/windows-data.md judges are counted apart (JUDGED below); any other fails the run.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import generate  # noqa: E402
import run as single  # noqa: E402

GEN = "gen"  # below drive_c
LINES_PER_INI_FOLDER = 500


# Differences docs/windows-data.md judges, each as (its reason there, a test of a case: kind
# "ini" or "lst", the file's bytes, the differing fields). None so far: every generated
# difference found has been fixed.
JUDGED = []


def judged(kind, data, diff):
    """The reason docs/windows-data.md gives for this difference, or None."""
    for reason, matches in JUDGED:
        if matches(kind, data, diff):
            return reason
    return None


class Round:
    """One batch of data folders below drive_c\\gen, run through both builds."""

    def __init__(self, wine, linux_census, windows_census):
        self.wine = wine
        self.linux = linux_census
        self.windows = windows_census
        self.root = os.path.join(wine.prefix, "drive_c", GEN)
        self.out = os.path.join(wine.prefix, "drive_c", GEN + "-out")

    @staticmethod
    def data_dir(i):
        return "C:\\%s\\%d\\d\\" % (GEN, i)

    def run(self, folders):
        """folders: [(make, ...)] where make(DataFolder) writes one data folder. Returns, for
        each, the compared fields of both builds: [(linux, windows)]."""
        for folder in (self.root, self.out):
            if os.path.lexists(folder):
                shutil.rmtree(folder)
            os.makedirs(folder)
        # Each data folder has a parent of its own, so that a line ".." sees only that folder;
        # the outputs and the batch lie apart.
        batch = ["@echo off"]
        for i, make in enumerate(folders):
            make(single.DataFolder(os.path.join(self.root, str(i), "d")))
            out = "C:\\%s-out\\%d" % (GEN, i)
            batch.append('"%s" --json --data-dir %s > %s.out 2> %s.err'
                         % (single.windows_path(self.windows), self.data_dir(i), out, out))
            batch.append("echo %%ERRORLEVEL%% > %s.rc" % out)
        with open(os.path.join(self.out, "run.bat"), "w", newline="\r\n") as f:
            f.write("\n".join(batch) + "\n")
        self.wine.start()
        self.wine.run(["wine", "cmd", "/c", "C:\\%s-out\\run.bat" % GEN], 60 + 10 * len(folders))
        results = []
        for i in range(len(folders)):
            out = os.path.join(self.out, str(i))

            def read(suffix):
                try:
                    with open(out + suffix, "rb") as f:
                        return f.read()
                except OSError:
                    return b""
            rc = read(".rc").strip()
            windows = {"exit": int(rc) if rc.isdigit() else "no exit code",
                       "stdout": read(".out").decode("utf-8", errors="backslashreplace"),
                       "stderr": read(".err").decode("utf-8", errors="backslashreplace")}
            linux = single.census([self.linux, "--json", "--data-dir", self.data_dir(i)],
                                  self.wine.env)
            results.append((single.fields(linux), single.fields(windows)))
        return results


def ini_folder(cases):
    """A data folder of one mailbox per INI text."""
    def make(data):
        data.folder_list(["m%d" % i for i in range(len(cases))])
        for i, ini in enumerate(cases):
            data.mailbox("m%d" % i, ini=ini, files={})
    return make


def lst_folder(data_bytes, tree):
    def make(data):
        data.write("Folder.lst", data_bytes)
        for relative, files in tree.items():
            data.folder(relative)
            for k in range(files):
                data.sized(relative + "/f%d.eml" % k, 100 * (k + 1) + len(relative))
    return make


def row_diff(linux, windows, row):
    """The differences of one row of an INI folder."""
    prefix = "row %d " % row
    return [(k, linux.get(k), windows.get(k)) for k in (prefix + f for f in
            ("account", "folder", "folders", "files", "size")) if linux.get(k) != windows.get(k)]


def shrink(data, mark, unit, still_differs):
    """data cut down while still_differs(candidates) finds a candidate that differs: pieces of
    halving size removed after the mark, in whole units (2 bytes for UTF-16)."""
    body = data[mark:]
    size = max(unit, (len(body) // 2) // unit * unit)
    rounds = 0
    while size >= unit and rounds < 60:
        rounds += 1
        candidates = [body[:i] + body[i + size:] for i in range(0, len(body), size)]
        found = still_differs([data[:mark] + c for c in candidates]) if candidates else None
        if found is None:
            size = size // 2 // unit * unit if size > unit else 0
            continue
        body = candidates[found]
        size = min(size, max(unit, (len(body) // 2) // unit * unit))
    return data[:mark] + body


def mark_of(data):
    for mark, unit in ((b"\xef\xbb\xbf", 1), (b"\xff\xfe", 2), (b"\xfe\xff", 2)):
        if data.startswith(mark):
            return len(mark), unit
    return 0, 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    single.add_build_arguments(parser)
    parser.add_argument("--ini", type=int, default=1000, help="MailBox.ini cases")
    parser.add_argument("--lst", type=int, default=100, help="Folder.lst cases")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--per-round", type=int, default=40, help="data folders per Wine start")
    parser.add_argument("--minimise", action="store_true")
    parser.add_argument("--prefix", help="the Wine prefix (default: wineprefix-generative in the "
                        "Windows build); runs side by side need one each")
    args = parser.parse_args()
    linux, windows = single.census_programs(args)
    cache = os.path.join(os.path.abspath(args.windows), "differential")
    env = dict(os.environ, **single.japanese_locale(cache), ASAN_OPTIONS="detect_leaks=0")
    wine = single.Wine(os.path.abspath(args.prefix) if args.prefix else
                       os.path.join(os.path.abspath(args.windows), "wineprefix-generative"), env)
    wine.make()
    rnd = Round(wine, linux, windows)

    # The work: INI folders of LINES_PER_INI_FOLDER cases, then one folder per list case.
    # The two kinds interleaved, so that a run cut short has covered both in proportion.
    ini = [("ini", list(range(n, min(n + LINES_PER_INI_FOLDER, args.ini))))
           for n in range(0, args.ini, LINES_PER_INI_FOLDER)]
    lst = [("lst", [n]) for n in range(args.lst)]
    work = sorted(ini + lst, key=lambda w: (w[1][0] / max(1, args.ini if w[0] == "ini"
                                                                  else args.lst), w[0]))
    found = []  # (kind, number, data, diff, reason)
    reported = 0
    started = time.time()
    done = {"ini": 0, "lst": 0}
    try:
        wine.stop()
        wine.start()
        wine.run(["wine", "cmd", "/c", "exit"])
        wine.stop()
        acp = single.hive_string(single.hive_section(
            os.path.join(wine.prefix, "system.reg"),
            "System\\CurrentControlSet\\Control\\Nls\\Codepage"), "ACP")
        if acp != "932":
            raise single.Setup("the prefix's ANSI code page is %r, not 932" % acp)
        for at in range(0, len(work), args.per_round):
            chunk = work[at:at + args.per_round]
            makes = []
            for kind, numbers in chunk:
                if kind == "ini":
                    makes.append(ini_folder([generate.ini_case(args.seed, n) for n in numbers]))
                else:
                    makes.append(lst_folder(*generate.list_case(args.seed, numbers[0])))
            results = rnd.run(makes)
            for (kind, numbers), (lin, win) in zip(chunk, results):
                done[kind] += len(numbers)
                if kind == "lst":
                    diff = single.differences(lin, win)
                    if diff:
                        data = generate.list_case(args.seed, numbers[0])[0]
                        found.append((kind, numbers[0], data, diff, judged(kind, data, diff)))
                    continue
                for row, n in enumerate(numbers):
                    diff = row_diff(lin, win, row)
                    if diff:
                        data = generate.ini_case(args.seed, n)
                        found.append((kind, n, data, diff, judged(kind, data, diff)))
            for kind, n, data, diff, reason in found[reported:]:
                print("  %s %s case %d: %s" % ("judged" if reason else "differs", kind, n,
                                              ", ".join(k for k, _, _ in diff)), flush=True)
            reported = len(found)
            print("%d MailBox.ini and %d Folder.lst cases compared, %d differ (%.0f s)"
                  % (done["ini"], done["lst"], len(found), time.time() - started), flush=True)
        unexplained = [f for f in found if f[4] is None]
        for kind, n, data, diff, reason in found:
            if reason is None and args.minimise:
                data = minimise(rnd, kind, n, args.seed, data)
            print("%s %s case %d (seed %d): %s" % ("JUDGED" if reason else "DIFFERENT",
                                                  kind, n, args.seed, reason or ""))
            print("    bytes %s" % data.hex())
            for key, a, b in diff:
                print("    %-16s linux %s\n    %-16s wine  %s" % (key, single.show(a), "",
                                                                  single.show(b)))
    finally:
        wine.stop()
    print("seed %d: %d MailBox.ini and %d Folder.lst cases, %d differ: %d judged, %d unexplained "
          "(%.0f s)" % (args.seed, done["ini"], done["lst"], len(found),
                        len(found) - len(unexplained), len(unexplained), time.time() - started))
    return 1 if unexplained else 0


def minimise(rnd, kind, n, seed, data):
    mark, unit = mark_of(data)
    if kind == "ini":
        def still(candidates):
            lin, win = rnd.run([ini_folder(candidates)])[0]
            for row in range(len(candidates)):
                if row_diff(lin, win, row):
                    return row
            return None
    else:
        tree = generate.list_case(seed, n)[1]

        def still(candidates):
            for i, (lin, win) in enumerate(rnd.run([lst_folder(c, tree)
                                                    for c in candidates[:40]])):
                if single.differences(lin, win):
                    return i
            return None
    return shrink(data, mark, unit, still)


if __name__ == "__main__":
    try:
        sys.exit(main())
    except single.Setup as e:
        print("differential: %s" % e, file=sys.stderr)
        sys.exit(2)
