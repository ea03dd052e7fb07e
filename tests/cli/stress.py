#!/usr/bin/env python3
"""The command-line tests on a busy machine: parallel copies of them beside a CPU load, the
interrupt test many times over. Any failure fails the run.

  stress.py --tool BUILD/cli/chromasift --sample samples/build.log [--copies N] [--runs N]

--runs counts runs of the interrupt test (each sends every interrupting signal once) over all
copies; every copy also runs the other groups once and the signal-at-any-moment test.
"""
import argparse
import os
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
GROUPS = ("Conversion", "Threads", "Errors", "Replacement", "Targets", "Pipes")


def copy_suite(runs):
    import tool_test
    loader = unittest.TestLoader()
    suite = unittest.TestSuite(loader.loadTestsFromTestCase(getattr(tool_test, group))
                               for group in GROUPS)
    for _ in range(runs):
        suite.addTest(tool_test.Replacement("test_an_interrupted_conversion_leaves_it_as_it_was"))
    return suite


def run_copy(runs):
    sys.path.insert(0, HERE)
    result = unittest.TextTestRunner(stream=sys.stderr, verbosity=0).run(copy_suite(runs))
    return 0 if result.wasSuccessful() else 1


def cpu_load(count):
    """One busy process per core, at the tests' own priority."""
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(count)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--copies", type=int, default=4)
    parser.add_argument("--runs", type=int, default=500)
    parser.add_argument("--copy-runs", type=int, help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.copy_runs is not None:
        return run_copy(options.copy_runs)

    environment = dict(os.environ, CHROMASIFT=os.path.abspath(options.tool),
                       CHROMASIFT_SAMPLE=os.path.abspath(options.sample))
    cores = len(os.sched_getaffinity(0))
    share = -(-options.runs // options.copies)
    print(f"stress-cli: {options.copies} copies, {share * options.copies} interrupt runs, "
          f"a load of {cores} busy processes", flush=True)
    started = time.monotonic()
    load = cpu_load(cores)
    try:
        copies = [subprocess.Popen([sys.executable, __file__, "--tool", options.tool,
                                    "--sample", options.sample, "--copy-runs", str(share)],
                                   env=environment, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
                  for _ in range(options.copies)]
        reports = [copy.communicate()[0].decode(errors="replace") for copy in copies]
    finally:
        for process in load:
            process.kill()
            process.wait()
    failed = [report for copy, report in zip(copies, reports) if copy.returncode != 0]
    for report in failed:
        print(report)
    print(f"stress-cli: {len(failed)} of {options.copies} copies failed "
          f"in {time.monotonic() - started:.0f} s")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
