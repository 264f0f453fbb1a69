#!/usr/bin/env python3
"""ctest's limit of every test grows with the run's ceiling of the harness's slowdown.

The build folder's tests are listed by ctest itself (--show-only, nothing runs) once as a plain
run sees them and once with VDSX_TEST_SLOWDOWN_CAP=32, eight times the default ceiling of 4:
every limit must be eight times the plain one, those set when the build was configured and
those ctest works out when it finds a program's suites alike. A ceiling below the default, or
one that is no whole number, leaves the limits as they are.

Usage: test_limits_test.py <build folder>
"""

import json
import os
import subprocess
import sys
import unittest

BUILD = None


def limits(strCap):
    """{test: its TIMEOUT} as ctest lists the build folder's tests under the given ceiling."""
    mapEnv = dict(os.environ)
    mapEnv.pop("VDSX_TEST_SLOWDOWN_CAP", None)
    if strCap is not None:
        mapEnv["VDSX_TEST_SLOWDOWN_CAP"] = strCap
    oRun = subprocess.run(["ctest", "--test-dir", BUILD, "--show-only=json-v1"], env=mapEnv,
                          capture_output=True, text=True, check=True)
    mapLimits = {}
    for mapTest in json.loads(oRun.stdout)["tests"]:
        for mapProperty in mapTest.get("properties", []):
            if mapProperty["name"] == "TIMEOUT":
                mapLimits[mapTest["name"]] = mapProperty["value"]
    return mapLimits


class TestLimitsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.mapPlain = limits(None)

    def test_the_plain_run_has_limits_of_both_kinds(self):
        # A suite found in its program when ctest starts, and a test the configure step made.
        self.assertTrue(any(s.startswith("Platform_tests.") for s in self.mapPlain),
                        sorted(self.mapPlain)[:20])
        self.assertTrue(any(s.startswith("fuzz.") or s.endswith(".CommaLocale")
                            for s in self.mapPlain), sorted(self.mapPlain)[:20])

    def test_every_limit_grows_with_the_ceiling(self):
        mapHigh = limits("32")
        self.assertEqual(sorted(mapHigh), sorted(self.mapPlain))
        for strTest, nPlain in sorted(self.mapPlain.items()):
            with self.subTest(strTest):
                self.assertEqual(mapHigh[strTest], nPlain * 8)

    def test_a_ceiling_at_or_below_the_default_or_no_number_changes_nothing(self):
        for strCap in ("4", "2", "0", "eight", "8.5", ""):
            with self.subTest(strCap):
                self.assertEqual(limits(strCap), self.mapPlain)


if __name__ == "__main__":
    BUILD = sys.argv.pop(1)
    unittest.main()
