#!/usr/bin/env python3
"""The census's HTML page in a real browser (Debian's chromium, headless, network blocked): it
loads from a file:// URL with no console error and no request for anything but itself; the
treemap holds one rectangle per mailbox, its area proportional to the mailbox's bytes; a header's
click (or Enter on it) sorts the table; the account filter hides the other accounts; with a
comparison, growth bars and colours; it fits a narrow window (200 % zoom) and prints on A4.

The browser is driven over its DevTools pipe (file descriptors 3 and 4), so nothing listens on a
port. Usage: html_page.py CENSUS
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "fixtures"))
from census_run import Census, Checks  # noqa: E402
from datafolder import DataFolder  # noqa: E402

census = Census(sys.argv[1])
check = Checks()


class Browser:
    """Headless chromium with one page, spoken to through --remote-debugging-pipe."""

    def __init__(self, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        flags = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                 "--remote-debugging-pipe", "--proxy-server=127.0.0.1:9",
                 "--host-resolver-rules=MAP * ~NOTFOUND", "about:blank"]
        if os.geteuid() == 0:
            flags.insert(0, "--no-sandbox")

        def fds():
            # Copies first: a pipe may already sit on 3 or 4, and dup2 onto itself would keep
            # its close-on-exec flag.
            reading, writing = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(reading, 3)
            os.dup2(writing, 4)
        self.process = subprocess.Popen(["chromium"] + flags, preexec_fn=fds,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        close_fds=False)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Runtime", "Log", "Network", "Page"):
            self.call(domain + ".enable", session=True)

    def read(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise RuntimeError("the browser ended")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=False):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            reply = self.read()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply["result"]
            self.events.append(reply)

    def wait_for(self, method):
        for i, event in enumerate(self.events):
            if event.get("method") == method:
                return self.events.pop(i)
        while True:
            event = self.read()
            if event.get("method") == method:
                return event
            self.events.append(event)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, session=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def open(self, url):
        self.events = [e for e in self.events if e.get("method") != "Page.loadEventFired"]
        self.call("Page.navigate", {"url": url}, session=True)
        self.wait_for("Page.loadEventFired")

    def key(self, key, code):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code,
                                                 "windowsVirtualKeyCode": 13 if key == "Enter"
                                                 else 9, "text": "\r" if key == "Enter" and
                                                 kind == "keyDown" else ""}, session=True)

    def close(self):
        try:
            self.call("Browser.close")
        except (RuntimeError, OSError):
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)


def trouble(events):
    """Console errors, uncaught exceptions and requests for anything but the page itself."""
    found = []
    for e in events:
        method, params = e.get("method"), e.get("params", {})
        if method == "Runtime.exceptionThrown":
            found.append(("exception", params["exceptionDetails"].get("text")))
        elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "warning",
                                                                             "assert"):
            found.append(("console", params.get("args")))
        elif method == "Log.entryAdded" and params["entry"]["level"] in ("error", "warning"):
            found.append(("log", params["entry"].get("text")))
        elif method == "Network.requestWillBeSent":
            url = params["request"]["url"]
            if not url.startswith("file://"):
                found.append(("request", url))
    return found


def make_data(data, boxes):
    """The mailboxes (folder, account, bytes of its one mail) listed in the data folder at the
    host path `data`; what was there before is kept, off the list."""
    folder = DataFolder(data, fresh=False)
    for line, account, size in boxes:
        folder.mailbox(line, account, files={"m.eml": size}, encoding="utf-8-bom")
    folder.folder_list([line for line, _, _ in boxes], encoding="utf-8-bom")


GEOMETRY = """(() => {
  const rects = [...document.querySelectorAll('#treemap rect.box')];
  return rects.map(r => ({row: +r.dataset.row, bytes: +r.dataset.bytes,
    x: +r.getAttribute('x'), y: +r.getAttribute('y'),
    w: +r.getAttribute('width'), h: +r.getAttribute('height'), fill: r.getAttribute('fill')}));
})()"""

COLUMN = """[...document.querySelectorAll('#mailboxes tbody tr')].filter(r => !r.hidden)
  .map(r => r.cells[%d].textContent)"""


def page_checks(browser, url, rows, compared):
    browser.events = []
    browser.open(url)
    what = "compared " if compared else ""
    check(what + "no console error, no request elsewhere", trouble(browser.events) == [],
          repr(trouble(browser.events)))
    shapes = browser.evaluate(GEOMETRY)
    present = [r for r in rows if r["since"] != "gone"]
    check(what + "one rectangle per mailbox", sorted(s["row"] for s in shapes)
          == list(range(len(present))), repr([s["row"] for s in shapes]))
    total_bytes = sum(s["bytes"] for s in shapes)
    total_area = sum(s["w"] * s["h"] for s in shapes)
    check(what + "rectangles fill the map", abs(total_area - 1000 * 560) < 1, repr(total_area))
    for s in shapes:
        want = s["bytes"] / total_bytes * total_area
        check(what + "area of row %d within 1 %%" % s["row"],
              abs(s["w"] * s["h"] - want) <= 0.01 * want, repr((s, want)))
    overlapping = [(a["row"], b["row"]) for i, a in enumerate(shapes) for b in shapes[:i]
                   if min(a["x"] + a["w"], b["x"] + b["w"]) - max(a["x"], b["x"]) > 1e-6
                   and min(a["y"] + a["h"], b["y"] + b["h"]) - max(a["y"], b["y"]) > 1e-6]
    check(what + "no rectangles overlap", overlapping == [], repr(overlapping))
    check(what + "rectangles' bytes are the census's",
          sorted(s["bytes"] for s in shapes) == sorted(r["size"] for r in present))
    # A click on Size: largest first; again: smallest first; Account: by name.
    sizes = sorted(r["size"] or 0 for r in rows if r["size"] is not None)
    browser.evaluate("document.querySelector('th button[data-column=\"4\"]').click()")
    shown = browser.evaluate(COLUMN % 1)
    want = [r["folder"] for r in sorted(rows, key=lambda r: (r["size"] is None,
                                                             -(r["size"] or 0)))]
    check(what + "click on Size sorts largest first", shown == want, repr((shown, want)))
    check(what + "aria-sort says so", browser.evaluate(
        "document.querySelectorAll('#mailboxes th')[4].getAttribute('aria-sort')") ==
        "descending")
    browser.evaluate("document.querySelector('th button[data-column=\"4\"]').click()")
    shown = browser.evaluate(COLUMN % 4)
    check(what + "second click sorts smallest first", [s for s in shown if s][:1] ==
          [browser.evaluate("document.querySelector('#mailboxes tbody tr:not([class=gone]) "
                            "td:nth-child(5)').textContent")] and len(sizes) > 1)
    # By keyboard: focus the Folder header and press Enter.
    browser.evaluate("document.querySelector('th button[data-column=\"1\"]').focus()")
    browser.key("Enter", "Enter")
    shown = browser.evaluate(COLUMN % 1)
    check(what + "Enter on Folder sorts by folder", shown == browser.evaluate(
        "[...document.querySelectorAll('#mailboxes tbody tr')].map(r => r.cells[1].textContent)"
        ".sort(new Intl.Collator('ja').compare)"), repr(shown))
    # The account filter.
    browser.evaluate("(() => { const s = document.getElementById('account');"
                     "s.value = [...s.options].find(o => o.textContent === '山田').value;"
                     "s.dispatchEvent(new Event('change')); })()")
    shown = browser.evaluate(COLUMN % 0)
    check(what + "filter by account", shown and set(shown) == {"山田"}, repr(shown))
    browser.evaluate("(() => { const s = document.getElementById('account'); s.value = '';"
                     "s.dispatchEvent(new Event('change')); })()")
    check(what + "filter off shows all", len(browser.evaluate(COLUMN % 0)) == len(rows))
    if compared:
        bars = browser.evaluate("[...document.querySelectorAll('td.bar span')]"
                                ".map(s => [s.className, parseFloat(s.style.width)])")
        check("growth bars", len(bars) == len(rows) and max(b[1] for b in bars) == 100
              and any(b[0] == "shrink" for b in bars), repr(bars))
        fills = {s["fill"] for s in shapes}
        check("treemap coloured by growth", len(fills) >= 3, repr(fills))
    # 200 % zoom of a 1280 pixel window: 640 CSS pixels; the page reflows, no sideways scroll.
    browser.call("Emulation.setDeviceMetricsOverride", {"width": 640, "height": 800,
                                                         "deviceScaleFactor": 2, "mobile": False},
                 session=True)
    wide = browser.evaluate("document.documentElement.scrollWidth")
    check(what + "fits at 200 %% zoom", wide <= 640, repr(wide))
    browser.call("Emulation.clearDeviceMetricsOverride", session=True)
    pdf = browser.call("Page.printToPDF", {"paperWidth": 8.27, "paperHeight": 11.69,
                                           "preferCSSPageSize": True}, session=True)
    check(what + "prints on A4", len(pdf.get("data", "")) > 1000)
    check(what + "no console error after use", trouble(browser.events) == [],
          repr(trouble(browser.events)))


def main():
    root = tempfile.mkdtemp(prefix="pelmora-html-")
    browser = None
    try:
        data = os.path.join(root, "data")
        make_data(data, [("仕事\\受信箱", "山田", 30000), ("big", "Big <b>&", 900000),
                         ("tiny", "山田", 16), ("空", "", 0), ("old", "山田", 5000),
                         ("mid", "Mid \"q\"", 120000),
                         # Names that would end the data's script element, or hold a control.
                         ("esc", "</script><img src=x onerror=alert(1)>", 900),
                         ("ctl", "\x1b[31mRed\u2028", 700)])
        history = os.path.join(root, "history.jsonl")
        page = os.path.join(root, "page.html")
        given = ["--data-dir", data]
        code, out, err = census.run(given + ["--save=" + history, "--html", page, "--json"],
                                    timeout=120)
        check("census with --html: status", code == 0, repr(err))
        rows = json.loads(out)["rows"]
        for r in rows:
            r["since"] = None
        browser = Browser(os.path.join(root, "profile"))
        page_checks(browser, "file://" + page, rows, False)
        accounts = browser.evaluate(COLUMN % 0)
        check("names shown as text", "</script><img src=x onerror=alert(1)>" in accounts
              and "\\x1b[31mRed\u2028" in accounts
              and browser.evaluate("document.images.length") == 0, repr(accounts))

        make_data(data, [("仕事\\受信箱", "山田", 60000), ("big", "Big <b>&", 400000),
                         ("tiny", "山田", 16), ("空", "", 0), ("mid", "Mid \"q\"", 120000),
                         ("esc", "</script><img src=x onerror=alert(1)>", 900),
                         ("ctl", "\x1b[31mRed\u2028", 700), ("new", "山田", 7000)])
        code, out, err = census.run(given + ["--compare=" + history, "--html", page, "--json"],
                                    timeout=120)
        check("compared census with --html: status", code == 0, repr(err))
        page_checks(browser, "file://" + page, json.loads(out)["rows"], True)

        # A page that cannot be written: exit 1 with the reason, the census still printed.
        code, out, err = census.run(given + ["--html", os.path.join(root, "no", "p.html")],
                                    timeout=120)
        check("unwritable page", code == 1 and "cannot write" in err and out.count(b"\n") == 8,
              repr((code, out, err)))
    finally:
        if browser:
            browser.close()
        shutil.rmtree(root)
    return check.summary()


if __name__ == "__main__":
    sys.exit(main())
