#!/usr/bin/env python3
"""The Linux census against the Windows census under Wine: the ANSI code page each decodes in.

Usage: tests/differential/codepage.py [--locales N] [--cases N] [--seed S]
                                      [--linux BUILD] [--windows BUILD]

Both builds read one data folder whose MailBox.ini names carry every byte from 80 to FF and lead
bytes before every kind of trail byte, so that two code pages, or two decodings of one, differ.
Two rounds:
- locales: where the prefix names no code page, the locale decides. N of the C library's locale
  names (all of them with --locales 0) and some odd ones, each as LC_ALL, and a few environments
  of LANG, LC_CTYPE and LC_ALL over locales compiled for the run (one that takes, one that does
  not). The Windows census runs under Wine in that environment; the Linux census in the same
  environment, its prefix without a system.reg.
- system.reg: the prefix's code page key as Wine writes it, its ACP changed by one mutation
  (blanks, quotes, escapes, forms, repeats, junk, bytes, the key's own line), N cases. Wine sets
  that key afresh at every start, so what wineserver parsed is asked of a copy of the same lines
  under a key nobody sets; the Windows census then runs in a locale of that code page, and the
  Linux census reads the case's system.reg as it was written. Where wineserver finds no code page,
  the locale is drawn at random, and the Linux build must fall back to it too.
Every field of both reports is compared (as run.py does). The same seed makes the same cases.
"""
import argparse
import concurrent.futures
import os
import random
import re
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import run as single  # noqa: E402
from datafolder import DataFolder, mailbox_ini  # noqa: E402

# A locale for each code page the system.reg round names, as Wine maps it.
LOCALE_OF = {932: "ja_JP", 936: "zh_CN", 949: "ko_KR", 950: "zh_TW", 874: "th_TH",
             1250: "pl_PL", 1251: "ru_RU", 1252: "en_US", 1253: "el_GR", 1254: "tr_TR",
             1255: "he_IL", 1256: "ar_EG", 1257: "lt_LT", 1258: "vi_VN", 65001: "hi_IN"}
# Names beyond the C library's list: the forms Wine's own reading of a name meets.
ODD_LOCALES = ["C", "POSIX", "C.UTF-8", "ja", "JA_jp", "ja_XX", "xx_YY", "ja@", "ja_JP.UTF-8@foo",
               "sr_RS", "sr_RS@latin", "uz_UZ@cyrillic", "tt_RU@iqtelif", "de_DE@euro",
               "be_BY@latin", "ru_UA", "tg_TJ", "ckb_IQ", "ja_JP.SJIS", "zh_TW.Big5", "x" * 90]
# Compiled for the run: whether LANG and LC_CTYPE count depends on whether their locale takes.
COMPILED = [("ja_JP", "UTF-8"), ("ko_KR", "EUC-KR"), ("ru_RU", "UTF-8")]
ENVIRONMENTS = [
    {"LANG": "ja_JP.UTF-8"},
    {"LANG": "ja_JP.UTF-8", "LC_CTYPE": "ko_KR.EUC-KR"},
    {"LC_CTYPE": "ru_RU.UTF-8"},
    {"LANG": "ja_JP.UTF-8", "LC_ALL": "ko_KR.EUC-KR"},
    {"LANG": "ja_JP.UTF-8", "LC_MESSAGES": "xx_YY.UTF-8"},  # one that fails: none takes
    {"LANG": "ja_JP.UTF-8", "LC_ALL": "C"},
    {"LANG": "ja_JP.UTF-8", "LC_ALL": "C.UTF-8"},
    {"LANG": "xx_YY.UTF-8", "LC_ALL": "ru_RU"},
]
LOCALE_VARIABLES = ("LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LC_COLLATE",
                    "LC_NUMERIC", "LC_TIME", "LC_MONETARY")

CODE_PAGE_KEY = ["System", "CurrentControlSet", "Control", "Nls", "Codepage"]
PROBE_KEY = ["Software", "Pelmora", "Probe"]


def mailboxes(data):
    every_byte = b"x" + bytes(range(0x80, 0x100)) + b"y"
    pairs = b"".join(bytes([lead, trail]) for lead in (0x81, 0x88, 0xA1, 0xA4, 0xB0, 0xC7, 0xE0,
                                                       0xFE)
                     for trail in (0x40, 0x5C, 0x7E, 0x80, 0xA1, 0xFE, 0x20))
    data.folder_list(["a", "b"])
    data.mailbox("a", ini=mailbox_ini(every_byte), files={"1.eml": 10})
    data.mailbox("b", ini=mailbox_ini(pairs), files={"1.eml": 20})


def clean_env(env, **settings):
    out = {k: v for k, v in env.items() if k not in LOCALE_VARIABLES}
    out.update(settings)
    return out


def header(path, kind):
    """A key's line, as Wine writes it or changed as `kind` says."""
    if kind == "doubled":
        text = "\\\\".join(path[:2]) + "\\\\\\\\" + "\\\\".join(path[2:])
    elif kind == "trailing":
        text = "\\\\".join(path) + "\\\\"
    elif kind == "case":
        text = "\\\\".join(p.lower() if i % 2 else p.upper() for i, p in enumerate(path))
    else:
        text = "\\\\".join(path)
    line = "[%s] 1798915043" % text
    if kind == "unclosed":
        line = line.replace("]", "")
    if kind == "blank":
        line = "\t" + line
    return line.encode()


def section(rng, path):
    """The code page key's lines: Wine's own, the ACP line changed by one mutation. The same
    `rng` state gives the same lines under any key path."""
    acp = rng.choice(sorted(LOCALE_OF))
    digits = str(acp).encode()
    value = b'"ACP"="' + digits + b'"'
    key_kind = "wine"
    kind = rng.choice(["none", "blank", "quote", "escape", "form", "text", "repeat", "junk",
                       "byte", "key"])
    lines = [b"#time=1dd9ae85063105c", b'"10000"="c_10000.nls"', b'"1252"="c_1252.nls"']
    after = [b'"MACCP"="10000"', b'"OEMCP"="437"']
    more = []
    if kind == "blank":
        at = rng.choice(["start", "before=", "after=", "end"])
        blank = rng.choice([b" ", b"\t"])
        value = {"start": blank + value, "end": value + blank,
                 "before=": value.replace(b"=", blank + b"=", 1),
                 "after=": value.replace(b"=", b"=" + blank, 1)}[at]
    elif kind == "quote":
        value += rng.choice([b"x", b'"', b" ;c", b"\0junk", b"\\"])
    elif kind == "escape":
        value = b'"ACP"="' + rng.choice([
            b"".join(b"\\x%x" % c for c in digits), b"".join(b"\\%o" % c for c in digits),
            digits[:1] + b"\\0" + digits[1:], b"\\" + digits]) + b'"'
    elif kind == "form":
        utf16 = (digits.decode() + "\0").encode("utf-16-le")
        value = b'"ACP"=' + rng.choice([
            b"str:\"" + digits + b'"', b"str(2):\"" + digits + b'"', b"str(1):\"" + digits + b'"',
            b"hex(1):" + b",".join(b"%02x" % c for c in utf16),
            b"hex(1):" + b",".join(b"%02x" % c for c in utf16[:4]) + b",\\\n  " +
            b",".join(b"%02x" % c for c in utf16[4:]),
            b"hex:" + b",".join(b"%02x" % c for c in utf16), b"dword:%08x" % acp])
    elif kind == "text":
        value = b'"ACP"="' + rng.choice([b"0" + digits, b" " + digits, digits + b" ", b"+" + digits,
                                         b"", b"abc", b"99999", b"4294968228", b"-1"]) + b'"'
    elif kind == "repeat":
        other = rng.choice(sorted(set(LOCALE_OF) - {acp}))
        more = rng.choice([[b'"ACP"="%d"' % other], [b'"ACP"=hex:z'], [b'"acp"="%d"' % other]])
    elif kind == "junk":
        lines.append(rng.choice([b";\\", b"#time=1\\", b'"X"="\\', b"junk", b"\0", b'"X"=hex:01,\\']))
    elif kind == "byte":
        value = b'"ACP"="' + digits[:1] + rng.choice([b"\xe9", b"\xc3\xa9", b"\x80"]) + \
            digits[1:] + b'"'
    elif kind == "key":
        key_kind = rng.choice(["doubled", "trailing", "case", "unclosed", "blank", "twice"])
    head = header(path, key_kind)
    body = [head] + lines + [value] + after + more
    if key_kind == "twice":
        body = [header(path, "wine"), b'"ACP"="1"', b"", head, value]
    return b"\n".join(body) + b"\n", "%s %s" % (kind, key_kind) if kind == "key" else kind


def reg_query(wine, key):
    """The ACP value of `key` as wineserver holds it: (type, text), or None."""
    result = wine.run(["wine", "reg", "query", key, "/v", "ACP"])
    match = re.search(rb"^\s+ACP\s+(REG_\w+)\s*(.*?)\r?$", result.stdout, re.M)
    if result.returncode != 0 or not match:
        return None
    return match.group(1).decode(), match.group(2).decode("utf-8", errors="replace")


def code_page(parsed):
    """The code page that the Linux build takes from a value: a REG_SZ of decimal digits."""
    if not parsed or parsed[0] != "REG_SZ" or not re.fullmatch(r"[0-9]+", parsed[1]):
        return None
    return int(parsed[1])


# Wine's font set-up speaks of a locale name it cannot take; the census says nothing of it.
FONT_NOTE = re.compile(r"^Fontconfig warning: [^\n]*(\n|$)", re.M)


def compare(label, linux, windows, replace):
    windows = dict(windows, stderr=FONT_NOTE.sub("", windows["stderr"]))
    diff = single.differences(single.fields(linux, replace), single.fields(windows))
    if diff:
        print("DIFFERENT %s" % label)
        for key, a, b in diff:
            print("    %-16s linux %s\n    %-16s wine  %s" % (key, single.show(a), "",
                                                            single.show(b)))
    return bool(diff)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--locales", type=int, default=40, help="0: every locale name")
    parser.add_argument("--cases", type=int, default=20)
    parser.add_argument("--seed", type=int, default=1)
    single.add_build_arguments(parser)
    args = parser.parse_args()
    linux_census, windows_census = single.census_programs(args)
    cache = os.path.join(os.path.abspath(args.windows), "differential")
    locpath = os.path.join(cache, "locale")
    for name, charmap in COMPILED:
        target = os.path.join(locpath, "%s.%s" % (name, charmap))
        if not os.path.exists(os.path.join(target, "LC_CTYPE")):
            os.makedirs(locpath, exist_ok=True)
            single.run(["localedef", "-i", name, "-f", charmap, target], os.environ, 300)
            if not os.path.exists(os.path.join(target, "LC_CTYPE")):
                raise single.Setup("localedef could not compile %s.%s" % (name, charmap))
    base = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    wine = single.Wine(os.path.join(os.path.abspath(args.windows), "wineprefix-codepage"), base)
    wine.make()
    wine.stop()
    data = DataFolder(os.path.join(wine.prefix, "drive_c", "pm", "cp"))
    mailboxes(data)
    host_arg = ["--json", "--data-dir", data.root]
    windows_arg = ["--json", "--data-dir", single.windows_path(data.root)]
    replace = {data.root + "/": single.windows_path(data.root) + "\\"}
    rng = random.Random(args.seed)
    differing = 0

    # Locales.
    with open("/usr/share/i18n/SUPPORTED") as f:
        names = sorted({line.split()[0] for line in f if line.strip()})
    if args.locales:
        names = rng.sample(names, min(args.locales, len(names)))
    envs = [{"LC_ALL": n} for n in names + ODD_LOCALES] + [dict(e, LOCPATH=locpath)
                                                           for e in ENVIRONMENTS]
    empty = tempfile.mkdtemp(prefix="pelmora-noprefix-")
    try:
        wine.start()

        def both(settings):
            windows = single.census(["wine", windows_census, *windows_arg],
                                    clean_env(wine.env, **settings))
            linux = single.census([linux_census, *host_arg],
                                  clean_env(base, WINEPREFIX=empty, **settings))
            return settings, linux, windows

        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            for settings, linux, windows in pool.map(both, envs):
                label = " ".join("%s=%s" % kv for kv in sorted(settings.items())
                                 if kv[0] != "LOCPATH")
                differing += compare("locale " + label, linux, windows, replace)
    finally:
        wine.stop()
        shutil.rmtree(empty, ignore_errors=True)
    locale_cases = len(envs)
    locale_differing = differing

    # system.reg.
    system_reg = os.path.join(wine.prefix, "system.reg")
    own = system_reg + ".own"
    if not os.path.exists(own):
        shutil.copyfile(system_reg, own)
    with open(own, "rb") as f:
        wine_own = f.read()
    start = wine_own.lower().index(b"[system\\\\currentcontrolset\\\\control\\\\nls\\\\codepage]")
    end = wine_own.index(b"\n[", start)
    side = tempfile.mkdtemp(prefix="pelmora-systemreg-")
    kinds, unmapped = {}, 0
    try:
        for n in range(args.cases):
            case_seed = rng.randrange(1 << 30)
            lines, kind = section(random.Random(case_seed), CODE_PAGE_KEY)
            probe, _ = section(random.Random(case_seed), PROBE_KEY)
            kinds[kind] = kinds.get(kind, 0) + 1
            written = wine_own[:start] + lines + b"\n" + wine_own[end + 1:] + b"\n" + probe
            for path in (system_reg, os.path.join(side, "system.reg")):
                with open(path, "wb") as f:
                    f.write(written)
            parsed = reg_query(wine, "HKLM\\" + "\\".join(PROBE_KEY))
            cp = code_page(parsed)
            if cp is not None and cp not in LOCALE_OF:
                unmapped += 1  # a number no locale of ours has: nothing to run Wine in
                wine.stop()
                continue
            locale = LOCALE_OF[cp] if cp is not None else rng.choice(sorted(LOCALE_OF.values()))
            settings = {"LC_ALL": locale}
            windows = single.census(["wine", windows_census, *windows_arg],
                                    clean_env(wine.env, **settings))
            wine.stop()
            linux = single.census([linux_census, *host_arg],
                                  clean_env(base, WINEPREFIX=side, **settings))
            differing += compare("system.reg case %d (%s; wineserver: %s; LC_ALL=%s):\n    %s" % (
                n, kind, parsed, locale, lines.decode("utf-8", errors="backslashreplace")
                .replace("\n", "\n    ")), linux, windows, replace)
    finally:
        wine.stop()
        shutil.copyfile(own, system_reg)
        shutil.rmtree(side, ignore_errors=True)
    print("%d of %d locale environments differ; %d of %d generated system.reg files differ "
          "(%d named a code page no locale here has; seed %d; %s)"
          % (locale_differing, locale_cases, differing - locale_differing, args.cases, unmapped,
             args.seed, ", ".join("%s %d" % kv for kv in sorted(kinds.items()))))
    return 1 if differing else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except single.Setup as e:
        print("differential: %s" % e, file=sys.stderr)
        sys.exit(2)
