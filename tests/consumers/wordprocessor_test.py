"""LibreOffice reads our RTF exports: the text must survive exactly, and styled runs keep their style.

    python3 wordprocessor_test.py EXPORTER FIXTURES WORKDIR
"""
import html.parser
import os
import re
import subprocess
import sys

from consumers import Checks, export, fresh_dir, require

ESC = "\x1b"
SGR = re.compile(r"\x1b\[[0-9;]*m")

# Characters that RTF must escape or that our generator writes as control words, with the Latin-1
# letters it writes as hexadecimal escapes and some it passes as they are.
TRICKY = (
    "digits 0123456789 and v1.2.3\n"
    "braces {x} {{y}} } { and backslashes C:\\tmp\\new \\par \\line\n"
    "letters \u00c0\u00c1\u00c4\u00c8\u00c9\u00d2\u00d3\u00d6\u00d9\u00da\u00dc\u00df"
    "\u00e0\u00e1\u00e4\u00e8\u00e9\u00f2\u00f3\u00f6\u00f9\u00fa\u00fc \u00e7\u00f1\u00c5\n"
    "tab\tseparated\tcolumns\n"
    f"{ESC}[1;31mbold red{ESC}[0m {ESC}[32mgreen{ESC}[m {ESC}[3mslanted{ESC}[23m {ESC}[4munderlined{ESC}[24m "
    f"{ESC}[44mon blue{ESC}[0m\n"
    f"ends inside a run {ESC}[1mopen"
)

# UTF-8 text, with characters beyond the BMP, next to digits, spaces and inside a run.
UNICODE = (
    "na\u00efve \u2014 \u65e5\u672c \u2713\n"
    f"{ESC}[1;32m\u00fcber 9 \U0001F600 gr\u00fc\u00dfe{ESC}[0m \u20ac5 \u00e9\u00e9\n"
    "\u00a0\u00ff\uffe5 end\n"
)

# Colours beyond the eight basic ones: each run must come back with its exact colour.
COLOURS = (
    f"{ESC}[38;5;208mpalette orange{ESC}[0m {ESC}[38;2;18;52;86mdirect navy{ESC}[0m\n"
    f"{ESC}[91mbright red{ESC}[0m {ESC}[48;2;250;240;230mon linen{ESC}[0m\n"
    f"{ESC}[7;34;41mreversed{ESC}[27m {ESC}[48;5;22mon palette green{ESC}[0m\n"
)

# The dark theme: the default colours light grey on near-black, explicit ones exact.
DARK = (
    f"plain default text {ESC}[30mexplicit black{ESC}[0m {ESC}[47mon explicit white{ESC}[0m\n"
    f"{ESC}[7mreversed default{ESC}[0m {ESC}[2mfaint default{ESC}[0m {ESC}[31;41m{ESC}[39;49mdefault again{ESC}[0m\n"
)

# Per export, the text of a run that must come out with these attributes.
STYLED_RUNS = {
    "tricky": {
        "bold red": {"bold": True, "color": "#800000"},
        "green": {"bold": False, "color": "#008000"},
        "slanted": {"italic": True},
        "underlined": {"underline": True},
        "on blue": {"background": "#000080"},
        "open": {"bold": True},
    },
    "unicode": {"\u00fcber 9 \U0001F600 gr\u00fc\u00dfe": {"bold": True, "color": "#008000"}},
    "colours": {
        "palette orange": {"color": "#ff8700"},
        "direct navy": {"color": "#123456"},
        "bright red": {"color": "#ff0000"},
        "on linen": {"background": "#faf0e6"},
        "reversed": {"color": "#800000", "background": "#000080"},
        "on palette green": {"background": "#005f00"},
    },
    "dark": {
        # LibreOffice has no page colour from RTF; the text's background is the page's.
        "plain default text": {"color": "#d0d0d0", "background": "#1c1c1c"},
        "explicit black": {"color": "#000000", "background": "#1c1c1c"},
        "on explicit white": {"color": "#d0d0d0", "background": "#c0c0c0"},
        "reversed default": {"color": "#1c1c1c", "background": "#d0d0d0"},
        "faint default": {"color": "#767676", "background": "#1c1c1c"},
        "default again": {"color": "#d0d0d0", "background": "#1c1c1c"},
    },
}
THEMES = {"dark": "dark"}


class Runs(html.parser.HTMLParser):
    """Text chunks of an HTML page with the bold, italic, underline and colour in force."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.chunks = []

    def handle_starttag(self, tag, attrs):
        if tag in ("br", "meta", "link", "img"):
            return
        attributes = dict(attrs)
        style = (attributes.get("style") or "").replace(" ", "").lower()
        state = {}
        if tag in ("b", "strong") or "font-weight:bold" in style:
            state["bold"] = True
        if tag in ("i", "em") or "font-style:italic" in style:
            state["italic"] = True
        if tag == "u" or "text-decoration:underline" in style:
            state["underline"] = True
        if tag == "font" and attributes.get("color"):
            state["color"] = attributes["color"].lower()
        colour = re.search(r"(?:^|;)color:(#[0-9a-f]{6})", style)
        if colour:
            state["color"] = colour.group(1)
        background = re.search(r"background(?:-color)?:(#[0-9a-f]{6})", style)
        if background:
            state["background"] = background.group(1)
        self.stack.append((tag, state))

    def handle_endtag(self, tag):
        for index in range(len(self.stack) - 1, -1, -1):
            if self.stack[index][0] == tag:
                del self.stack[index:]
                return

    def handle_data(self, data):
        merged = {"bold": False, "italic": False, "underline": False, "color": None, "background": None}
        for _, state in self.stack:
            merged.update(state)
        # The export wraps long lines; only the words count.
        self.chunks.append((" ".join(data.split()), merged))


def convert(soffice, target, files, outdir, profile):
    # One start of LibreOffice converts every file; each run has a profile of its own.
    subprocess.run(
        [soffice, f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", target,
         "--outdir", outdir] + files,
        check=True, stdout=subprocess.DEVNULL, timeout=240)


def main():
    exporter, fixtures, work = sys.argv[1:4]
    soffice = require("soffice", "LibreOffice reads the RTF exports")
    work = os.path.abspath(fresh_dir(work))
    checks = Checks()

    # name: (input bytes, encoding setting or None, expected text)
    cases = {
        "tricky": (TRICKY.encode("latin-1"), None, SGR.sub("", TRICKY)),
        "unicode": (UNICODE.encode("utf-8"), "utf-8", SGR.sub("", UNICODE)),
        "colours": (COLOURS.encode("ascii"), None, SGR.sub("", COLOURS)),
        "dark": (DARK.encode("ascii"), None, SGR.sub("", DARK)),
    }
    for tool in ("gcc", "ls"):
        with open(os.path.join(fixtures, f"{tool}.color.txt"), "rb") as coloured, \
                open(os.path.join(fixtures, f"{tool}.plain.txt"), "rb") as plain:
            # Without an encoding setting, bytes from 128 up pass as they are and read as the
            # ANSI code page (gcc's UTF-8 quotes come back as three letters each).
            coloured, plain = coloured.read(), plain.read()
            cases[tool] = (coloured, None, plain.decode("cp1252"))
            # With the encoding "utf-8" the same bytes read back as the characters they are.
            cases[tool + "-utf8"] = (coloured, "UTF-8", plain.decode("utf-8"))

    rtf_files = []
    for name, (data, encoding, _) in cases.items():
        source = os.path.join(work, name + ".txt")
        with open(source, "wb") as out:
            out.write(data)
        rtf = os.path.join(work, name + ".rtf")
        export(exporter, "rtf", source, rtf, encoding, THEMES.get(name))
        rtf_files.append(rtf)

    convert(soffice, "txt:Text (encoded):UTF8", rtf_files, os.path.join(work, "txt"), os.path.join(work, "profile"))
    convert(soffice, "html", rtf_files, os.path.join(work, "html"), os.path.join(work, "profile"))

    for name, (_, _, expected) in cases.items():
        with open(os.path.join(work, "txt", name + ".txt"), encoding="utf-8-sig") as text:
            read_back = text.read()
        # Every input line ends in a line break, and the paragraph that holds them ends once more.
        if not expected.endswith("\n"):
            expected += "\n"
        checks.expect(read_back == expected + "\n",
                      f"{name}: LibreOffice read {read_back!r}, expected {expected + chr(10)!r}")

    for name, styled in STYLED_RUNS.items():
        with open(os.path.join(work, "html", name + ".html"), encoding="utf-8", errors="replace") as page:
            runs = Runs()
            runs.feed(page.read())
        for text, wanted in styled.items():
            found = [state for chunk, state in runs.chunks if chunk == text]
            checks.expect(bool(found), f"{name}: no run reads {text!r}")
            for key, value in wanted.items():
                checks.expect(all(state[key] == value for state in found),
                              f"{name}: run {text!r} has {key} {[s[key] for s in found]}, expected {value!r}")
    checks.finish("LibreOffice reading the RTF exports")


if __name__ == "__main__":
    main()
