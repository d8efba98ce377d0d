"""The README's pictures of the form are what the form shows: a fresh
rendering from the cell memory matches the checked-in files byte for byte
(make pictures renders them again after a change to the form)."""

import filecmp
import os
import subprocess
import sys
import tempfile
import unittest
import xml.dom.minidom

sys.path.insert(0, os.path.dirname(__file__))
import common  # noqa: E402

PICTURES = ["form-zip.svg", "form-help.svg"]


class Pictures(unittest.TestCase):
    def test_checked_in_pictures_match_a_fresh_rendering(self):
        with tempfile.TemporaryDirectory(prefix="havrel-pictures-") as fresh:
            subprocess.run([os.environ["FORM_PICTURE_BIN"], common.BUNDLED_DAT, fresh], check=True)
            for name in PICTURES:
                checked_in = os.path.join(common.SOURCE_DIR, "doc", name)
                self.assertTrue(filecmp.cmp(os.path.join(fresh, name), checked_in, shallow=False),
                                f"doc/{name} differs from what the form shows now: run make pictures")

    def test_pictures_are_well_formed_and_show_the_form(self):
        for name, text in (("form-zip.svg", "BEVERLY HILLS"), ("form-help.svg", "Havrel Help")):
            with open(os.path.join(common.SOURCE_DIR, "doc", name), encoding="utf-8") as f:
                source = f.read()
            document = xml.dom.minidom.parseString(source)
            glyphs = "".join(node.firstChild.data for node in document.getElementsByTagName("text"))
            self.assertIn(text.replace(" ", ""), glyphs, name)
            self.assertIn("\u2550", glyphs, name)  # the double line of the frames, from code page 437
            self.assertEqual(len(document.getElementsByTagName("animate")), 1, name)  # the cursor
        with open(os.path.join(common.SOURCE_DIR, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        for name in PICTURES:
            self.assertIn(f"(doc/{name})", readme)


if __name__ == "__main__":
    unittest.main()
