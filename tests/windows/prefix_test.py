#!/usr/bin/env python3
"""How the Wine tests make their prefix (wine_test.make_prefix), with the real Wine: a boot
that fails is told with Wine's own messages and tried once more in a new prefix; two failures
end the set-up with both attempts' exit statuses and messages.

  prefix_test.py [unittest arguments]

The prefixes are made in a temporary folder of the case's own; their servers are ended with
`wineserver -k` and the folder removed when the case ends.
"""

import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wine_test  # noqa: E402


class PrefixBootTests(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tw-wine-boot.")
        self.told = []

    def tearDown(self):
        for name in os.listdir(self.folder):
            path = os.path.join(self.folder, name)
            if os.path.isdir(path):
                wine_test.run_bounded(["wineserver", "-k"], wine_test.wine_env(path), 60)
        shutil.rmtree(self.folder, ignore_errors=True)

    def test_a_failed_boot_is_told_and_tried_again_in_a_new_prefix(self):
        """The prefix's place holds a file, as a half-made prefix may be left unusable: the first
        wineboot fails and Wine says why, the set-up tells that and boots a new prefix there."""
        prefix = os.path.join(self.folder, "prefix")
        with open(prefix, "w") as f:
            f.write("not a prefix\n")
        seconds, failures = wine_test.make_prefix(prefix, tell=self.told.append)
        self.assertEqual(len(failures), 1, failures)
        self.assertRegex(failures[0], r"^first wineboot --init: exit [1-9]\d* after \d+\.\d s, Wine said: .*"
                                      r"Not a directory")
        self.assertNotIn("wine32", failures[0], "Debian's hint about 32-bit Wine in the messages")
        self.assertEqual(self.told, [failures[0] + "; trying once more in a new prefix"])
        self.assertGreater(seconds, 0)
        status, out, err = wine_test.bounded(["wine", "cmd", "/c", "echo", "booted"], wine_test.wine_env(prefix), 60)
        self.assertEqual((status, out.strip()), (0, "booted"), "the new prefix does not run a program: " + err)

    def test_two_failed_boots_end_the_set_up_saying_why(self):
        """The prefix's folder cannot be made at all (its parent is a file): both boots fail and
        the set-up ends with each one's exit status and Wine's messages, the first told as it
        happened."""
        parent = os.path.join(self.folder, "parent")
        with open(parent, "w") as f:
            f.write("not a folder\n")
        prefix = os.path.join(parent, "prefix")
        with self.assertRaises(RuntimeError) as raised:
            wine_test.make_prefix(prefix, tell=self.told.append)
        lines = str(raised.exception).splitlines()
        self.assertEqual(lines[0], "Wine could not make its prefix %s:" % prefix)
        self.assertEqual(len(lines), 3, lines)
        for line, attempt in zip(lines[1:], ("first", "second")):
            self.assertRegex(line, r"^%s wineboot --init: exit [1-9]\d* after \d+\.\d s, Wine said: wine: cannot "
                                   r"use directory %s : Not a directory" % (attempt, re.escape(prefix)))
        self.assertEqual(self.told, [lines[1] + "; trying once more in a new prefix"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
