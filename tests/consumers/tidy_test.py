"""`tidy -errors` finds no error in our HTML 4.0 Transitional exports.

    python3 tidy_test.py EXPORTER FIXTURES WORKDIR

Warnings are allowed; these two are expected for these documents:
- "trimming empty <span>": two sequences in a row leave an empty span, where the terminal showed
  nothing either;
- "missing </span> before </pre>": the input ended inside a styled run, which the document leaves
  open.
"""
import os
import subprocess
import sys

from consumers import Checks, export, fresh_dir, require

ESC = "\x1b"

SAMPLES = {
    "markup": "if (a < b && c > d) { puts(\"@home\"); }\n\ttabbed\n",
    "runs": f"{ESC}[1;31merror{ESC}[0m: {ESC}[4;3;5;8mall{ESC}[m {ESC}[38;5;82mpalette{ESC}[38;2;1;2;3mdirect\n",
    "empty-span": f"{ESC}[1m{ESC}[31mx{ESC}[0m\n",
    "open-at-end": f"{ESC}[32mstill green",
    "empty": "",
}


def main():
    exporter, fixtures, work = sys.argv[1:4]
    tidy = require("tidy", "it checks the HTML exports")
    work = fresh_dir(work)
    checks = Checks()
    sources = {tool: os.path.join(fixtures, f"{tool}.color.txt") for tool in ("gcc", "ls", "git", "grep")}
    for name, text in SAMPLES.items():
        sources[name] = os.path.join(work, name + ".txt")
        with open(sources[name], "w", encoding="latin-1") as out:
            out.write(text)
    for name, source in sources.items():
        page = os.path.join(work, name + ".html")
        export(exporter, "html", source, page)
        # tidy exits with 0 when clean, 1 after warnings, 2 after errors.
        result = subprocess.run([tidy, "-errors", "-quiet", page], capture_output=True, text=True)
        checks.expect(result.returncode < 2, f"{name}: tidy found errors:\n{result.stderr}")
        if result.stderr:
            print(f"{name}: tidy warnings:\n{result.stderr}")
    checks.finish("tidy on the HTML exports")


if __name__ == "__main__":
    main()
