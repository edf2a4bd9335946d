"""scripts/check-layers on the tree's own layers.txt and on copies of it with one change: loops
between places are refused, however long, a parent place does not let its files reach into the
places nested in it, and a layering without a loop passes."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

root = pathlib.Path(__file__).resolve().parent.parent
check = root / "scripts" / "check-layers"


def run_check(layers_text):
    with tempfile.NamedTemporaryFile("w", suffix=".txt") as layers:
        layers.write(layers_text)
        layers.flush()
        done = subprocess.run([sys.executable, str(check), layers.name], cwd=root,
                              capture_output=True, text=True)
    return done.returncode, done.stdout


class CheckLayersTest(unittest.TestCase):
    def test_layerings(self):
        tree = (root / "layers.txt").read_text()
        self.assertIn("\nstrings: runtime platform\n", tree)
        device_line = "\nplatform/device: runtime platform/hardware.h platform/host platform/linux\n"
        self.assertIn(device_line, tree)
        cases = [
            # (what, layers text, a problem reported or None for a pass)
            ("the tree as it is", tree, None),
            ("two places that allow each other",
             tree.replace("\nstrings: runtime platform\n",
                          "\nstrings: runtime platform codepage\n"),
             "place cycle in layers.txt: strings -> codepage -> strings\n"),
            ("a loop through three places", tree + "x: y\ny: z\nz: x\n",
             "place cycle in layers.txt: x -> y -> z -> x\n"),
            ("a chain and a diamond", tree + "w: x y\nx: z\ny: z\nz:\n", None),
            # Without its own line the simulated device falls to "platform: runtime", which does
            # not let it reach the host calls in the place beside it.
            ("a folder under its parent's line", tree.replace(device_line, "\n"),
             "includes platform/host/host_calls.h, which platform/ may not\n"),
        ]
        for what, text, problem in cases:
            with self.subTest(what):
                code, output = run_check(text)
                if problem is None:
                    self.assertEqual((code, output), (0, ""))
                else:
                    self.assertEqual(code, 1)
                    self.assertIn(problem, output)


if __name__ == "__main__":
    unittest.main()
