#!/usr/bin/env python3
"""Runs the real chromasift binary on real files and pipes.

The environment names the binary (CHROMASIFT), the sample log (CHROMASIFT_SAMPLE) and, for the
install test, the build directory, cmake and the C++ compiler.
"""
import contextlib
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

TOOL = os.environ["CHROMASIFT"]
SAMPLE = os.environ["CHROMASIFT_SAMPLE"]
IN_CI = os.environ.get("CI") == "true"
CONSUMER_FLAGS = os.environ.get("CHROMASIFT_CONSUMER_FLAGS", "")
ESC = b"\x1b"


def run(*arguments, stdin=b"", **options):
    return subprocess.run([TOOL, *arguments], input=stdin, capture_output=True, timeout=60, **options)


def sample_bytes():
    with open(SAMPLE, "rb") as sample:
        return sample.read()


def need_tool(test, name):
    """A missing helper skips the test outside CI and fails it in CI."""
    path = shutil.which(name)
    if path is None:
        if IN_CI:
            test.fail(f"{name} is needed and not installed")
        test.skipTest(f"{name} is not installed")
    return path


def without_override(test):
    """The prefix that makes root subject to file permissions again: tests run as root in CI."""
    if os.geteuid() != 0:
        return ()
    setpriv = need_tool(test, "setpriv")
    return (setpriv, "--bounding-set=-dac_override,-dac_read_search",
            "--inh-caps=-dac_override,-dac_read_search")


INTERRUPTS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGXFSZ)


def plain_signals(ignored=()):
    """A preexec_fn: the child starts with default dispositions, nothing blocked, no core file,
    whatever the test runner inherited (a background job ignores SIGINT and SIGQUIT)."""
    def reset():
        for number in INTERRUPTS:
            signal.signal(number, signal.SIG_IGN if number in ignored else signal.SIG_DFL)
        signal.pthread_sigmask(signal.SIG_SETMASK, [])
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    return reset


def wait_for(condition, what, timeout=30):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting: {what}")
        time.sleep(0.001)


def signal_mask(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                mask = int(line.split()[1], 16)
                return {number for number in INTERRUPTS if mask & (1 << (number - 1))}
    raise AssertionError(f"no {field} in /proc/{pid}/status")


class TemporaryFolder(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="chromasift-cli-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as file:
            file.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as file:
            return file.read()


class Conversion(TemporaryFolder):
    FORMATS = ["text", "html", "rtf", "html32"]

    def test_file_stdin_and_output_file_give_the_same_bytes(self):
        for format_name in self.FORMATS:
            with self.subTest(format=format_name):
                common = ["-f", format_name, "--title=build"]
                from_file = run(*common, SAMPLE)
                with open(SAMPLE, "rb") as sample:
                    from_stdin = subprocess.run([TOOL, *common], stdin=sample, capture_output=True,
                                                timeout=60)
                from_dash = run(*common, "-", stdin=sample_bytes())
                to_file = run(*common, "-o", self.path("out"), SAMPLE)
                threaded = run(*common, "-j", "4", SAMPLE)
                for result in (from_file, from_stdin, from_dash, to_file, threaded):
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stderr, b"")
                self.assertGreater(len(from_file.stdout), 0)
                self.assertEqual(from_stdin.stdout, from_file.stdout)
                if format_name == "rtf":
                    # Read once, a pipe's colours take the palette table's nearest entries.
                    self.assertIn(b"\\red238\\green238\\blue238;}", from_dash.stdout)
                    self.assertNotIn(b"\\red238\\green238\\blue238;}", from_file.stdout)
                else:
                    self.assertEqual(from_dash.stdout, from_file.stdout)
                self.assertEqual(threaded.stdout, from_file.stdout)
                self.assertEqual(to_file.stdout, b"")
                self.assertEqual(self.read("out"), from_file.stdout)

    def test_theme_light_is_the_default_and_dark_draws_the_default_colours_only(self):
        for format_name in self.FORMATS:
            with self.subTest(format=format_name):
                default = run("-f", format_name, SAMPLE)
                light = run("-f", format_name, "--theme=light", SAMPLE)
                dark = run("-f", format_name, "--theme=dark", SAMPLE)
                threaded = run("-f", format_name, "--theme=dark", "-j", "4", SAMPLE)
                for result in (default, light, dark, threaded):
                    self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(light.stdout, default.stdout)
                self.assertEqual(threaded.stdout, dark.stdout)
                if format_name == "text":
                    self.assertEqual(dark.stdout, default.stdout)
                else:
                    self.assertNotEqual(dark.stdout, default.stdout)
        page = run("-f", "html", "--theme=dark", stdin=b"plain " + ESC + b"[30mblack\n").stdout
        self.assertIn(b'<body style="color:#d0d0d0; background-color:#1c1c1c;">', page)
        self.assertIn(b'<span style="color:#000000; background-color:#1c1c1c;">black', page)

    def test_text_is_the_default_and_strips_every_sequence(self):
        result = run(SAMPLE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn(ESC, result.stdout)
        self.assertEqual(result.stdout, run("-f", "text", SAMPLE).stdout)
        # The gcc diagnostics keep their file names between ESC[01m ESC[K and ESC[m ESC[K.
        self.assertIn(b"parser.c:9:5: error: expected", result.stdout)
        self.assertIn(b"build.sh*\n", result.stdout)

    def test_text_keeps_every_byte_outside_sequences(self):
        # CR LF, SUB (the end-of-file mark of text-mode reads elsewhere), NUL, invalid UTF-8.
        data = b"a\r\nb\x1a\x00c\tx\xff\xfe\xe2\x9c\x93\n" + ESC + b"[31mred" + ESC + b"[0m\n"
        result = run(stdin=data)
        self.assertEqual(result.stdout, b"a\r\nb\x1a\x00c\tx\xff\xfe\xe2\x9c\x93\nred\n")

    def test_screen_shows_the_last_frame_in_every_format(self):
        data = b"Downloading x\nstart |#   |\rmiddle |### |\rdone |####|" + ESC + b"[K\n"
        for format_name in self.FORMATS:
            with self.subTest(format=format_name):
                normal = run("-f", format_name, stdin=data)
                screen = run("-f", format_name, "--screen", stdin=data)
                window = run("-f", format_name, "--screen-lines=1", stdin=data)
                for result in (normal, screen, window):
                    self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(b"start", normal.stdout)
                self.assertNotIn(b"start", screen.stdout)
                self.assertNotIn(b"middle", screen.stdout)
                self.assertIn(b"Downloading x", screen.stdout)
                self.assertEqual(window.stdout, screen.stdout)
        self.assertEqual(run("--screen", stdin=data).stdout, b"Downloading x\ndone |####|\n")

    def test_html_document_settings(self):
        cases = [
            ([SAMPLE], [b"<title>build.log</title>", b"charset=utf-8", b"font-family:Courier New, monospace;"]),
            ([], [b"<title>stdin</title>"]),
            (["--title=Nightly & <weekly>", SAMPLE], [b"<title>Nightly &amp; &lt;weekly&gt;</title>"]),
            (["--font=DejaVu Sans Mono", "--font-size=12pt", SAMPLE],
             [b"font-family:DejaVu Sans Mono, monospace;font-size:12pt;"]),
            (["--encoding=iso-8859-1", SAMPLE], [b"charset=iso-8859-1\""]),
        ]
        for arguments, expected in cases:
            with self.subTest(arguments=arguments):
                result = run("-f", "html", *arguments, stdin=sample_bytes())
                self.assertEqual(result.returncode, 0, result.stderr)
                for piece in expected:
                    self.assertIn(piece, result.stdout)
        without = run("-f", "html", "--encoding=none", SAMPLE)
        self.assertNotIn(b"charset", without.stdout)

    def test_utf8_is_the_default_encoding_of_rtf_too(self):
        text = "na\u00efve \u2713\n".encode()
        self.assertIn(b"na\\u239 ve \\u10003 ", run("-f", "rtf", stdin=text).stdout)
        self.assertIn(b"na\xc3\xafve \xe2\x9c\x93", run("-f", "rtf", "--encoding=none", stdin=text).stdout)

    def test_title_is_the_base_name_of_the_input(self):
        os.mkdir(self.path("ci"))
        log = self.write("ci/nightly.log", b"x\n")
        result = run("-f", "html", log)
        self.assertIn(b"<title>nightly.log</title>", result.stdout)

    def test_fragment_writes_the_body_only(self):
        result = run("-f", "html", "--fragment", stdin=ESC + b"[1mbold" + ESC + b"[0m\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.startswith(b"<span"), result.stdout)
        self.assertTrue(result.stdout.endswith(b"</span>\n"), result.stdout)

    def test_every_page_size_reaches_the_rtf_document(self):
        twips = {"a3": (16837, 23811), "a4": (11905, 16837), "a5": (8390, 11905),
                 "b4": (14173, 20012), "b5": (9977, 14173), "b6": (7086, 9977),
                 "letter": (12240, 15840), "legal": (12240, 20163)}
        for name, (width, height) in twips.items():
            with self.subTest(page=name):
                result = run("-f", "rtf", "--page-size=" + name, stdin=b"x\n")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(b"\\paperw%d\\paperh%d" % (width, height), result.stdout)
        self.assertIn(b"\\paperw11905\\paperh16837", run("-f", "rtf", stdin=b"x\n").stdout)

    def test_html32_is_a_document_of_its_own(self):
        result = run("-f", "html32", "--font=Mono", stdin=b"x\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.startswith(b"<html>\n<body"), result.stdout)
        self.assertIn(b'<font face="Mono">', result.stdout)

    def test_help_and_version(self):
        for arguments in (["-h"], ["--help"]):
            result = run(*arguments)
            self.assertEqual(result.returncode, 0)
            self.assertTrue(result.stdout.startswith(b"Usage: chromasift [OPTION]... [FILE]\n"))
        for arguments in (["-V"], ["--version"]):
            result = run(*arguments)
            self.assertEqual((result.returncode, result.stdout), (0, b"chromasift 1.1\n"))


class Threads(TemporaryFolder):
    """A regular file of 16 MiB or more converts on several threads by default, mapped into
    memory, also as standard input; the bytes are those of one thread (-j 1)."""
    FORMATS = ["text", "html", "rtf", "html32"]

    def big_log(self):
        # Runs, links and colours open across many lines, so that blocks start inside them, and
        # a new 24-bit colour in every piece for RTF's table.
        pieces = []
        size = 0
        count = 0
        while size < (16 << 20) + 4096:
            piece = (b"\x1b[38;2;%d;%d;7m\x1b]8;;https://example.org/%d\x1b\\" % (count % 256, count // 256, count)
                     + sample_bytes() + b"\x1b]8;;\x1b\\ after the link\n" + sample_bytes())
            pieces.append(piece)
            size += len(piece)
            count += 1
        return self.write("big.log", b"".join(pieces))

    def test_the_default_gives_the_bytes_of_one_thread(self):
        big = self.big_log()
        for format_name in self.FORMATS:
            with self.subTest(format=format_name):
                common = ["-f", format_name, "--title=t"]
                one = run(*common, "-j", "1", big)
                default = run(*common, big)
                with open(big, "rb") as source:
                    from_stdin = subprocess.run([TOOL, *common], stdin=source,
                                                capture_output=True, timeout=60)
                for result in (one, default, from_stdin):
                    self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(default.stdout, one.stdout)
                self.assertEqual(from_stdin.stdout, one.stdout)

    def test_rtf_of_a_log_in_basic_and_bright_colours_gives_the_bytes_of_one_thread(self):
        # The colour table from the walk of parts of the mapped file on the threads: bright
        # colours first met in later parts, in an order no part shows alone.
        brights = [b"\x1b[9%dm" % k for k in range(8)] + [b"\x1b[10%dm" % k for k in range(8)]
        line = b"09:26:53.589 \x1b[32mPASS\x1b[0m \x1b[1;34m12 tests\x1b[m in 3.2 s\n"
        lines = (16 << 20) // len(line) + 1
        body = [line] * lines
        for k, bright in enumerate(reversed(brights)):
            body[(k + 1) * lines // (len(brights) + 1)] = bright + b"bright\x1b[0m\n"
        big = self.write("bright.log", b"".join(body))
        one = run("-f", "rtf", "-j", "1", big)
        self.assertEqual(one.returncode, 0, one.stderr)
        # The document's own colours, not the palette's 256.
        self.assertLess(one.stdout[: one.stdout.index(b"}\n")].count(b";"), 40)
        for jobs in ("-j8", "-j3"):
            with self.subTest(jobs=jobs):
                threaded = run("-f", "rtf", jobs, big)
                self.assertEqual(threaded.returncode, 0, threaded.stderr)
                self.assertEqual(threaded.stdout, one.stdout)

    def test_standard_input_is_read_from_its_offset_and_left_at_the_end(self):
        big = self.big_log()
        with open(big, "rb") as source:
            data = source.read()
        offset = data.index(b"\n", len(data) // 3) + 1
        rest = self.write("rest.log", data[offset:])
        for format_name in ("html", "rtf"):
            with self.subTest(format=format_name), open(big, "rb") as source:
                source.seek(offset)
                threaded = subprocess.run([TOOL, "-f", format_name, "-j", "4", "--title=t"],
                                          stdin=source, capture_output=True, timeout=60)
                self.assertEqual(threaded.returncode, 0, threaded.stderr)
                self.assertEqual(os.lseek(source.fileno(), 0, os.SEEK_CUR), len(data))
                one = run("-f", format_name, "-j", "1", "--title=t", rest)
                self.assertEqual(threaded.stdout, one.stdout)


    def test_a_file_cut_short_while_it_is_read_fails_with_the_reason(self):
        # A rotation that truncates the log: the mapped pages past the new end fault. The tool
        # holds a few blocks ahead of what it wrote, so with the pipe left full it cannot reach
        # the end before the cut; its first bytes show that the file is mapped.
        big = self.write("big.log", sample_bytes() * ((64 << 20) // len(sample_bytes()) + 1))
        tool = subprocess.Popen([TOOL, "-j", "4", big], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        self.addCleanup(tool.kill)
        first = tool.stdout.read(1)
        self.assertEqual(len(first), 1)
        os.truncate(big, 0)
        tool.stdout.read()
        self.assertEqual(tool.wait(timeout=60), 1)
        self.assertEqual(tool.stderr.read(), b"chromasift: cannot read the input: the file was "
                         b"cut short while it was read\n")
        tool.stdout.close()
        tool.stderr.close()


class Errors(TemporaryFolder):
    def check(self, arguments, status, message, stdin=b"", preexec_fn=None, prefix=()):
        result = subprocess.run([*prefix, TOOL, *arguments], input=stdin, capture_output=True,
                                timeout=60, preexec_fn=preexec_fn)
        self.assertEqual(result.returncode, status, result.stderr)
        self.assertTrue(result.stderr.startswith(b"chromasift: "), result.stderr)
        self.assertIn(message.encode(), result.stderr)
        return result

    def test_usage_errors_exit_with_2(self):
        cases = [
            (["--bogus"], "unknown option '--bogus'"),
            (["-f", "pdf"], "unknown format 'pdf'"),
            (["-f", "rtf", "--page-size=A4"], "unknown page size 'A4'"),
            (["-f", "html", "--font=a<b"], "would break the document"),
            (["-f", "html", "--encoding=utf-8\">"], "unknown encoding 'utf-8\">'"),
            (["-f", "rtf", "--font={x}"], "would break the document"),
            (["-f", "rtf", "--font-size=-5pt"], "font size '-5pt'"),
            (["-f", "rtf", "--font-size=abc"], "font size 'abc'"),
            (["-f", "html", "--font-size=1e3pt"], "font size '1e3pt'"),
            (["--encoding=klingon"], "unknown encoding 'klingon'"),
            (["a", "b"], "only one input file can be given"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                result = self.check(arguments, 2, message)
                self.assertEqual(result.stdout, b"")
                self.assertIn(b"Try 'chromasift --help'", result.stderr)

    def test_input_failures_exit_with_1_and_the_reason(self):
        os.mkdir(self.path("folder"))
        missing = self.path("missing.log")
        cases = [
            ([missing], f"cannot open '{missing}': No such file or directory"),
            ([self.path("folder")], f"cannot read '{self.path('folder')}': Is a directory"),
            ([self.path("folder/")], "Is a directory"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                self.check(arguments, 1, message)
                self.check(["-o", self.path("out.html"), "-f", "html", *arguments], 1, message)
                self.assertFalse(os.path.exists(self.path("out.html")))

    def test_unreadable_input(self):
        log = self.write("locked.log", b"secret\n")
        os.chmod(log, 0)
        self.check([log], 1, f"cannot open '{log}': Permission denied",
                   prefix=without_override(self))

    def test_output_failures_exit_with_1_and_the_reason(self):
        os.mkdir(self.path("folder"))
        cases = [
            ([self.path("no/such/dir/out.txt")], "No such file or directory"),
            ([self.path("folder")], f"cannot create '{self.path('folder')}': Is a directory"),
            (["/dev/full"], "cannot write '/dev/full': No space left on device"),
        ]
        for output, message in cases:
            for format_name in ("text", "html", "rtf"):
                with self.subTest(output=output, format=format_name):
                    self.check(["-f", format_name, "-o", *output, SAMPLE], 1, message)
        with open("/dev/full", "wb") as full:
            result = subprocess.run([TOOL, SAMPLE], stdout=full, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"chromasift: cannot write standard output: No space left on device",
                      result.stderr)
        self.assertEqual(os.listdir(self.path("folder")), [])

    def test_help_into_a_full_device_fails(self):
        with open("/dev/full", "wb") as full:
            result = subprocess.run([TOOL, "--help"], stdout=full, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"chromasift: cannot write standard output", result.stderr)


class Replacement(TemporaryFolder):
    """An existing output file is replaced only by a complete conversion."""

    def setUp(self):
        super().setUp()
        self.target = self.write("out.html", b"precious\n")
        os.chmod(self.target, 0o640)

    def assert_untouched(self):
        self.assertEqual(self.read("out.html"), b"precious\n")
        self.assertEqual(sorted(os.listdir(self.folder)), ["out.html"])

    def test_failed_conversions_leave_it_as_it_was(self):
        os.mkdir(self.path("dir"))
        for source in (self.path("missing.log"), self.path("dir")):
            with self.subTest(source=source):
                result = run("-f", "html", "-o", self.target, source)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(self.read("out.html"), b"precious\n")
        os.rmdir(self.path("dir"))
        self.assert_untouched()

    def test_a_write_that_fails_half_way_leaves_it_as_it_was(self):
        def limit_file_size():
            # Writes beyond 4 KB fail with EFBIG instead of killing the process.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

        big = sample_bytes() * 50
        result = subprocess.run([TOOL, "-f", "html", "-o", self.target], input=big,
                                capture_output=True, timeout=60, preexec_fn=limit_file_size)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(f"chromasift: cannot write '{self.target}': File too large".encode(),
                      result.stderr)
        self.assert_untouched()

    @contextlib.contextmanager
    def started(self, *arguments, ignored=()):
        """The tool converting standard input into the target. It is killed and its leftovers are
        cleared on the way out whatever happened, so one failure does not spoil the next subtest."""
        tool = subprocess.Popen([TOOL, *arguments], stdin=subprocess.PIPE, stderr=subprocess.PIPE,
                                preexec_fn=plain_signals(ignored), cwd=self.folder)
        try:
            yield tool
        finally:
            if tool.poll() is None:
                tool.kill()
            tool.wait()
            tool.stdin.close()
            tool.stderr.close()
            for name in os.listdir(self.folder):
                os.remove(self.path(name))
            self.write("out.html", b"precious\n")

    def wait_until_writing(self, tool):
        """Ready: the file beside the target exists. The handlers are in place before it is
        created, and the tool then waits for the rest of its input."""
        tool.stdin.write(sample_bytes())
        tool.stdin.flush()
        wait_for(lambda: len(os.listdir(self.folder)) == 2 or tool.poll() is not None,
                 "the file beside the target")
        if tool.poll() is not None:
            self.fail(f"the tool ended early: {tool.stderr.read()}")

    def test_an_interrupted_conversion_leaves_it_as_it_was(self):
        for signal_number in INTERRUPTS:
            with self.subTest(signal=signal_number.name):
                with self.started("-f", "html", "-o", self.target) as tool:
                    self.wait_until_writing(tool)
                    tool.send_signal(signal_number)
                    self.assertEqual(tool.wait(timeout=30), -signal_number)
                    self.assert_untouched()

    @unittest.skipUnless(os.path.exists("/proc/self/status"), "needs /proc")
    def test_interrupts_are_caught_and_ignored_ones_stay_ignored(self):
        # nohup ignores SIGHUP, a background job SIGINT and SIGQUIT.
        for ignored in ((), (signal.SIGHUP,), (signal.SIGINT, signal.SIGQUIT)):
            with self.subTest(ignored=[number.name for number in ignored]):
                with self.started("-o", self.target, ignored=ignored) as tool:
                    self.wait_until_writing(tool)
                    self.assertEqual(signal_mask(tool.pid, "SigCgt"),
                                     set(INTERRUPTS) - set(ignored))
                    self.assertEqual(signal_mask(tool.pid, "SigIgn"), set(ignored))
                    tool.send_signal(signal.SIGTERM)
                    self.assertEqual(tool.wait(timeout=30), -signal.SIGTERM)
                    self.assert_untouched()

    def test_a_signal_at_any_moment_leaves_the_old_or_the_new_file(self):
        # The moments between creating the file beside the target, noting its name and renaming
        # it are short: many runs, each interrupted a little later.
        converted = run("-f", "html", SAMPLE).stdout
        log = os.path.join(tempfile.mkdtemp(prefix="chromasift-cli-"), "build.log")
        self.addCleanup(shutil.rmtree, os.path.dirname(log), ignore_errors=True)
        shutil.copy(SAMPLE, log)
        runs = int(os.environ.get("CHROMASIFT_SIGNAL_RUNS", "40"))
        for index in range(runs):
            tool = subprocess.Popen([TOOL, "-f", "html", "-o", self.target, log],
                                    stderr=subprocess.DEVNULL, preexec_fn=plain_signals())
            deadline = time.perf_counter() + (index % 20) * 0.0002
            while time.perf_counter() < deadline:
                pass
            tool.send_signal(signal.SIGTERM)
            status = tool.wait(timeout=30)
            self.assertIn(status, (0, -signal.SIGTERM))
            self.assertEqual(sorted(os.listdir(self.folder)), ["out.html"], f"run {index}")
            self.assertIn(self.read("out.html"), (b"precious\n", converted), f"run {index}")
            with open(self.target, "wb") as file:
                file.write(b"precious\n")

    def test_success_replaces_it_and_keeps_its_permissions(self):
        result = run("-f", "html", "-o", self.target, SAMPLE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(self.read("out.html").startswith(b"<!DOCTYPE"))
        self.assertEqual(stat.S_IMODE(os.stat(self.target).st_mode), 0o640)
        self.assertEqual(sorted(os.listdir(self.folder)), ["out.html"])

    def test_a_new_file_gets_the_usual_permissions(self):
        old = os.umask(0o022)
        self.addCleanup(os.umask, old)
        result = run("-o", self.path("new.txt"), SAMPLE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("new.txt")).st_mode), 0o644)

    def test_output_may_be_the_input(self):
        log = self.write("build.log", ESC + b"[31mred" + ESC + b"[0m\n")
        result = run("-o", log, log)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("build.log"), b"red\n")

    def test_a_link_stays_a_link_and_its_target_is_replaced(self):
        link = self.path("latest.html")
        os.symlink("out.html", link)
        result = run("-f", "html", "-o", link, SAMPLE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(os.path.islink(link))
        self.assertTrue(self.read("out.html").startswith(b"<!DOCTYPE"))
        self.assertEqual(sorted(os.listdir(self.folder)), ["latest.html", "out.html"])


class Targets(TemporaryFolder):
    """Output files that cannot be replaced: written in place, or refused."""

    def shell(self, script):
        result = subprocess.run(["sh", "-c", script, "sh", TOOL, SAMPLE], capture_output=True,
                                timeout=60, cwd=self.folder)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        return result

    def test_standard_output_named_as_the_output_file_is_written_in_place(self):
        converted = run(SAMPLE).stdout
        os.symlink("/proc/self/fd/1", self.path("link"))
        for target in ("/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "link"):
            with self.subTest(target=target):
                self.write("app.log", b"old line\n")
                self.shell(f'{{ "$1" -o {target} "$2"; echo after; }} > f; '
                           f'"$1" -o {target} "$2" >> app.log')
                self.assertEqual(self.read("f"), converted + b"after\n")
                self.assertEqual(self.read("app.log"), b"old line\n" + converted)
                self.assertEqual(sorted(os.listdir(self.folder)), ["app.log", "f", "link"])

    def test_a_fifo_stays_a_fifo(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        tool = subprocess.Popen([TOOL, "-o", fifo, SAMPLE], stderr=subprocess.PIPE)
        with open(fifo, "rb") as reader:
            received = reader.read()
        self.assertEqual(tool.wait(timeout=60), 0, tool.stderr.read())
        tool.stderr.close()
        self.assertEqual(received, run(SAMPLE).stdout)
        self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))
        self.assertEqual(os.listdir(self.folder), ["fifo"])

    def run_without_override(self, *arguments):
        return subprocess.run([*without_override(self), TOOL, *arguments], capture_output=True,
                              timeout=60)

    def test_a_read_only_file_is_refused(self):
        target = self.write("out.txt", b"precious\n")
        os.chmod(target, 0o444)
        result = self.run_without_override("-o", target, SAMPLE)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stderr,
                         f"chromasift: cannot write '{target}': Permission denied\n".encode())
        self.assertEqual(self.read("out.txt"), b"precious\n")
        self.assertEqual(os.listdir(self.folder), ["out.txt"])

    def test_a_writable_file_in_a_read_only_folder_is_written_in_place(self):
        target = self.write("out.txt", b"precious, and longer than what replaces it\n" * 200)
        os.chmod(target, 0o666)
        inode = os.stat(target).st_ino
        os.chmod(self.folder, 0o555)
        self.addCleanup(os.chmod, self.folder, 0o755)
        result = self.run_without_override("-o", target, SAMPLE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"chromasift: the folder '{self.folder}' is not writable: Permission denied;"
                      f" writing '{target}' in place".encode(), result.stderr)
        self.assertEqual(self.read("out.txt"), run(SAMPLE).stdout)
        self.assertEqual(os.stat(target).st_ino, inode)

        # Written in place, the input would be emptied before it is read.
        result = self.run_without_override("-o", target, target)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stderr, f"chromasift: cannot write '{target}' in place (the folder "
                         f"'{self.folder}' is not writable): it is the input, which would be "
                         f"emptied before it is read\n".encode())
        with open(target, "rb") as source:
            self.assertEqual(subprocess.run([*without_override(self), TOOL, "-o", target],
                                            stdin=source, capture_output=True,
                                            timeout=60).returncode, 1)
        self.assertEqual(self.read("out.txt"), run(SAMPLE).stdout)

        missing = self.path("new.txt")
        result = self.run_without_override("-o", missing, SAMPLE)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stderr, f"chromasift: cannot create '{missing}': the folder "
                         f"'{self.folder}' is not writable: Permission denied\n".encode())
        self.assertEqual(os.listdir(self.folder), ["out.txt"])


class Pipes(unittest.TestCase):
    @staticmethod
    def close_pipes(*processes):
        for process in processes:
            for stream in (process.stdin, process.stdout, process.stderr):
                try:
                    if stream is not None:
                        stream.close()
                except BrokenPipeError:
                    pass

    def test_a_pipe_that_delivers_one_byte_at_a_time(self):
        data = sample_bytes()
        for format_name in ("text", "html", "rtf"):
            with self.subTest(format=format_name):
                tool = subprocess.Popen([TOOL, "-f", format_name, "--title=t"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)

                def feed():
                    for byte in data:
                        tool.stdin.write(bytes([byte]))
                        tool.stdin.flush()
                        if byte in b"\x1b\n":
                            time.sleep(0.0005)  # let the reader see the pipe run dry here and there
                    tool.stdin.close()

                feeder = threading.Thread(target=feed)
                feeder.start()
                # Not communicate(): it would close the tool's input under the feeder.
                output = tool.stdout.read()
                errors = tool.stderr.read()
                tool.wait(timeout=60)
                feeder.join()
                self.close_pipes(tool)
                self.assertEqual(tool.returncode, 0, errors)
                self.assertEqual(output, run("-f", format_name, "--title=t", stdin=data).stdout)

    def test_a_reader_that_goes_away_stops_the_conversion(self):
        # Endless input: the tool must stop at the closed pipe, say why and fail.
        for format_name in ("text", "html"):
            with self.subTest(format=format_name):
                tool = subprocess.Popen([TOOL, "-f", format_name], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                head = subprocess.Popen(["head", "-c", "10"], stdin=tool.stdout,
                                        stdout=subprocess.PIPE)
                tool.stdout.close()
                chunk = sample_bytes() * 16

                def feed():
                    try:
                        while True:
                            tool.stdin.write(chunk)
                    except (BrokenPipeError, ValueError):
                        pass

                threading.Thread(target=feed, daemon=True).start()
                self.assertEqual(len(head.communicate(timeout=60)[0]), 10)
                try:
                    tool.wait(timeout=60)
                except subprocess.TimeoutExpired:
                    tool.kill()
                    self.fail("chromasift went on reading after its output was closed")
                errors = tool.stderr.read()
                self.close_pipes(tool, head)
                self.assertEqual(tool.returncode, 1, errors)
                self.assertIn(b"chromasift: cannot write standard output: Broken pipe", errors)


class Install(TemporaryFolder):
    """`make install` as a user sees it: files in place, found by CMake and by pkg-config."""

    CONSUMER = b"""
#include <codegenerator.h>
#include <iostream>
#include <memory>
int main() {
    std::unique_ptr<chromasift::CodeGenerator> text(chromasift::CodeGenerator::getInstance(chromasift::TEXT));
    text->setPlainOutput(true);
    std::cout << text->generateString("\\x1b[1;31mred\\x1b[0m done\\n");
}
"""

    def setUp(self):
        super().setUp()
        self.prefix = self.path("prefix")
        result = subprocess.run([os.environ["CHROMASIFT_CMAKE"], "--install",
                                 os.environ["CHROMASIFT_BUILD_DIR"], "--prefix", self.prefix],
                                capture_output=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.write("consumer.cpp", self.CONSUMER)

    def installed(self, pattern):
        import glob
        found = glob.glob(os.path.join(self.prefix, pattern))
        self.assertEqual(len(found), 1, f"{pattern} in {self.prefix}")
        return found[0]

    def test_files_are_in_place(self):
        tool = self.installed("bin/chromasift")
        self.assertEqual(subprocess.run([tool, "-V"], capture_output=True).stdout, b"chromasift 1.1\n")
        for pattern in ("lib*/libchromasift.a", "include/chromasift/codegenerator.h",
                        "include/chromasift/outputtype.h", "lib*/cmake/Chromasift/ChromasiftConfig.cmake",
                        "lib*/cmake/Chromasift/ChromasiftConfigVersion.cmake",
                        "lib*/pkgconfig/chromasift.pc", "share/man/man1/chromasift.1"):
            self.installed(pattern)

    def test_man_page_renders_without_warnings(self):
        groff = need_tool(self, "groff")
        result = subprocess.run([groff, "-man", "-Tutf8", "-ww", "-z",
                                 self.installed("share/man/man1/chromasift.1")],
                                capture_output=True)
        self.assertEqual((result.returncode, result.stderr), (0, b""))

    def test_find_package_gives_chromasift_core(self):
        self.write("CMakeLists.txt", b"""cmake_minimum_required(VERSION 3.25)
project(consumer CXX)
find_package(Chromasift 1.1 REQUIRED)
add_executable(consumer consumer.cpp)
target_compile_features(consumer PRIVATE cxx_std_17)
target_link_libraries(consumer PRIVATE chromasift::core)
""")
        cmake = os.environ["CHROMASIFT_CMAKE"]
        build = self.path("build")
        for command in ([cmake, "-S", self.folder, "-B", build, "-DCMAKE_PREFIX_PATH=" + self.prefix,
                         "-DCMAKE_CXX_COMPILER=" + os.environ["CHROMASIFT_CXX"],
                         "-DCMAKE_CXX_FLAGS=" + CONSUMER_FLAGS],
                        [cmake, "--build", build]):
            result = subprocess.run(command, capture_output=True, timeout=240)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        result = subprocess.run([os.path.join(build, "consumer")], capture_output=True)
        self.assertEqual(result.stdout, b"red done\n")

    def test_pkg_config_gives_the_flags(self):
        pkg_config = need_tool(self, "pkg-config")
        environment = dict(os.environ,
                           PKG_CONFIG_PATH=os.path.dirname(self.installed("lib*/pkgconfig/chromasift.pc")))
        flags = subprocess.run([pkg_config, "--cflags", "--libs", "chromasift"], env=environment,
                               capture_output=True, text=True)
        self.assertEqual(flags.returncode, 0, flags.stderr)
        program = self.path("consumer")
        result = subprocess.run([os.environ["CHROMASIFT_CXX"], "-std=c++17", self.path("consumer.cpp"),
                                 "-o", program, *CONSUMER_FLAGS.split(), *flags.stdout.split()], capture_output=True, timeout=240)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(subprocess.run([program], capture_output=True).stdout, b"red done\n")


if __name__ == "__main__":
    unittest.main()
