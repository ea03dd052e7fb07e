""""Copy with colours" in the real DLL under wine, read back from wine's clipboard by real consumers.

The host runs the command on a real gcc log with a selection that starts inside a bold red run and
writes the clipboard's three formats out; then the HTML Format's offsets are checked, chromium
reads its page, LibreOffice reads the RTF, and the plain text is compared with the selection.

    python3 clipboard_test.py RUN_SCRIPT PREFIX LOADER HOST DLL FIXTURES CONSUMERS NODE WORKDIR
"""
import json
import os
import re
import subprocess
import sys

RUN_SCRIPT, PREFIX, LOADER, HOST, DLL, FIXTURES, CONSUMERS, NODE, WORK = sys.argv[1:10]
sys.path.insert(0, CONSUMERS)

from consumers import Checks, fresh_dir, require  # noqa: E402
from wordprocessor_test import Runs, convert  # noqa: E402

SKIPPED = 77
# gcc writes SGR sequences and erase-in-line (ESC [ K) only; checked against its plain capture.
GCC_SEQUENCE = re.compile(rb"\x1b\[[0-9;]*[mK]")
RED = "rgb(128, 0, 0)"
BLACK = "rgb(0, 0, 0)"


def run(command, **options):
    return subprocess.run(command, capture_output=True, timeout=240, **options)


def offsets(data):
    header = data[:data.index(b"<html>")].decode("ascii")
    return {name: int(value) for name, value in re.findall(r"(\w+):(\d+)\r\n", header)}


def main():
    checks = Checks()
    work = os.path.abspath(fresh_dir(WORK))
    with open(os.path.join(FIXTURES, "gcc.color.txt"), "rb") as coloured, \
            open(os.path.join(FIXTURES, "gcc.plain.txt"), "rb") as plain:
        document, plain_document = coloured.read(), plain.read()
    if GCC_SEQUENCE.sub(b"", document) != plain_document:
        sys.exit("the fixture holds sequences this test does not know; it cannot tell the text")

    # From inside "error: " (its ESC[01;31m lies before the selection) to inside the next line's
    # red "undefined_name".
    run_start = b"\x1b[01;31m\x1b[Kerror"
    start = document.index(run_start) + len(run_start) - 3
    return_line = b"return \x1b[01;31m\x1b[K"
    end = document.index(return_line) + len(return_line) + len("undef")
    expected = GCC_SEQUENCE.sub(b"", document[start:end]).decode("utf-8")
    if not expected.startswith("ror: ") or not expected.endswith("return undef"):
        sys.exit(f"the selection is not where this test wants it: {expected!r}")

    fixture = os.path.join(FIXTURES, "gcc.color.txt")
    host = run([RUN_SCRIPT, PREFIX, LOADER, HOST, DLL, "copy", fixture, str(start), str(end), work])
    sys.stdout.write(host.stdout.decode("utf-8", "replace"))
    if host.returncode == SKIPPED:
        sys.exit(SKIPPED)
    if host.returncode != 0:
        sys.stderr.write(host.stderr.decode("utf-8", "replace"))
        sys.exit(f"the host failed with status {host.returncode}")

    def read(name):
        with open(os.path.join(work, name), "rb") as f:
            return f.read()

    # CF_UNICODETEXT: the selection without its sequences.
    text = read("copy.txt").decode("utf-16-le")
    checks.expect(text == expected, f"CF_UNICODETEXT is {text!r}, expected {expected!r}")

    # HTML Format: every offset exact.
    data = read("copy.html-format")
    at = offsets(data)
    checks.expect(at.get("EndHTML") == len(data), f"EndHTML is {at.get('EndHTML')}, the data has {len(data)} bytes")
    checks.expect(data[at["StartHTML"]:].startswith(b"<html>"), "StartHTML does not point at <html>")
    checks.expect(data[:at["EndHTML"]].endswith(b"</html>"), "EndHTML does not end at </html>")
    checks.expect(data[:at["StartFragment"]].endswith(b"<!--StartFragment-->"),
                  "StartFragment does not follow <!--StartFragment-->")
    checks.expect(data[at["EndFragment"]:].startswith(b"<!--EndFragment-->"),
                  "EndFragment does not point at <!--EndFragment-->")

    # The page, as chromium reads it: the text, and the run the selection began inside is red.
    page = os.path.join(work, "copy.html")
    with open(page, "wb") as out:
        out.write(data[at["StartHTML"]:at["EndHTML"]])
    node = NODE or require("node", "it drives chromium")
    browser = run([node, os.path.join(os.path.dirname(__file__), "clipboard_browser.mjs"), CONSUMERS, page])
    if browser.returncode == SKIPPED:
        print(browser.stderr.decode())
        sys.exit(SKIPPED)
    if browser.returncode != 0:
        sys.exit("chromium failed: " + browser.stderr.decode("utf-8", "replace"))
    shown = json.loads(browser.stdout)
    checks.expect(shown["text"] == expected, f"chromium shows {shown['text']!r}, expected {expected!r}")
    spans = {span["text"]: span for span in shown["spans"]}
    for run_text, colour in (("ror: ", RED), ("undefined_name", BLACK), ("undef", RED)):
        span = spans.get(run_text)
        checks.expect(span is not None, f"chromium finds no run {run_text!r} in {list(spans)}")
        if span:
            checks.expect((span["color"], span["fontWeight"]) == (colour, "700"),
                          f"chromium shows {run_text!r} in {span['color']} weight {span['fontWeight']}, "
                          f"expected {colour} weight 700")

    # The RTF, as LibreOffice reads it.
    soffice = require("soffice", "LibreOffice reads the copied RTF")
    rtf = os.path.join(work, "copy.rtf")
    profile = os.path.join(work, "profile")
    convert(soffice, "txt:Text (encoded):UTF8", [rtf], os.path.join(work, "txt"), profile)
    convert(soffice, "html", [rtf], os.path.join(work, "html"), profile)
    with open(os.path.join(work, "txt", "copy.txt"), encoding="utf-8-sig") as f:
        read_back = f.read()
    # The selection ends inside a line: no line break after it, only the paragraph's end.
    checks.expect(read_back == expected + "\n", f"LibreOffice read {read_back!r}, expected {expected + chr(10)!r}")
    with open(os.path.join(work, "html", "copy.html"), encoding="utf-8", errors="replace") as f:
        runs = Runs()
        runs.feed(f.read())
    # Black may come back as an explicit colour or as none.
    for run_text, colours in (("ror:", ("#800000",)), ("undefined_name", (None, "#000000")),
                              ("undef", ("#800000",))):
        found = [state for chunk, state in runs.chunks if chunk == run_text]
        checks.expect(bool(found), f"LibreOffice has no run {run_text!r}")
        for state in found:
            checks.expect(state["bold"] and state["color"] in colours,
                          f"LibreOffice shows {run_text!r} as {state}, expected bold in {colours}")
    checks.finish("the copy read back from wine's clipboard")


if __name__ == "__main__":
    main()
