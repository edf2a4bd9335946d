"""scripts/check-layers on the tree's own layers.txt and on copies of it with one change: loops
between places are refused, however long, and a layering without a loop passes."""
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
        cases = [
            # (what, layers text, the cycle reported or None for a pass)
            ("the tree as it is", tree, None),
            ("two places that allow each other",
             tree.replace("\nstrings: runtime platform\n",
                          "\nstrings: runtime platform codepage\n"),
             "strings -> codepage -> strings"),
            ("a loop through three places", tree + "x: y\ny: z\nz: x\n", "x -> y -> z -> x"),
            ("a chain and a diamond", tree + "w: x y\nx: z\ny: z\nz:\n", None),
        ]
        for what, text, cycle in cases:
            with self.subTest(what):
                code, output = run_check(text)
                if cycle is None:
                    self.assertEqual((code, output), (0, ""))
                else:
                    self.assertEqual(code, 1)
                    self.assertIn(f"place cycle in layers.txt: {cycle}\n", output)


if __name__ == "__main__":
    unittest.main()
