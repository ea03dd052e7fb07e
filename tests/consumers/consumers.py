"""What the consumer tests share: finding tools, skipping outside CI, running our exporter."""
import os
import shutil
import subprocess
import sys

SKIPPED = 77  # CTest's SKIP_RETURN_CODE for these tests


def in_ci():
    return os.environ.get("CI", "").lower() in ("1", "true", "yes")


def require(tool, why):
    """The path of `tool`; without it, skip outside CI and fail in CI."""
    path = shutil.which(tool)
    if path:
        return path
    if in_ci():
        print(f"FAILED: {tool} is missing ({why}); in CI every consumer must be present", file=sys.stderr)
        sys.exit(1)
    print(f"SKIPPED: {tool} is not installed ({why}); install it with .ci/install-deps")
    sys.exit(SKIPPED)


def export(tool, fmt, source, target, encoding=None, theme=None):
    command = [tool] + ([f"--theme={theme}"] if theme else []) + [fmt, source, target] + \
        ([encoding] if encoding else [])
    subprocess.run(command, check=True)


def fresh_dir(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


class Checks:
    """Collects failures so that one run reports every broken case, then exits accordingly."""

    def __init__(self):
        self.failures = []

    def expect(self, ok, message):
        if not ok:
            self.failures.append(message)
            print("FAIL:", message, file=sys.stderr)

    def finish(self, what):
        if self.failures:
            print(f"{len(self.failures)} check(s) of {what} failed", file=sys.stderr)
            sys.exit(1)
        print(f"{what}: all checks passed")
