# SPDX-License-Identifier: MIT
"""attributes(): hand-worked tags and their (name, value) pairs, raw and decoded."""
import unittest

import quarvel

# (name, tag, [(name, value)] as read, [(name, value)] decoded, or None when the same)
CASES = [
    ("quoted_unquoted_and_bare", b"<a href=\"x\" b c=d e='f g'>",
     [(b"href", b"x"), (b"b", None), (b"c", b"d"), (b"e", b"f g")], None),
    ("no_attributes", b"<p>", [], None),
    ("end_tag_has_none", b"</p x=1>", [], None),
    ("comment_has_none", b"<!-- x=1 -->", [], None),
    ("declaration_has_none", b"<!DOCTYPE html x=1>", [], None),
    ("text_has_none", b"x=1", [], None),
    ("slash_in_unquoted_value_is_kept", b"<img src=a/b/>", [(b"src", b"a/b/")], None),
    ("slash_outside_a_value_separates", b"<br a/b>", [(b"a", None), (b"b", None)], None),
    ("blanks_around_equals", b"<a x= \"1\" y =2>", [(b"x", b"1"), (b"y", b"2")], None),
    ("equals_at_the_end_is_empty", b"<a x=>", [(b"x", b"")], None),
    ("open_quote_runs_to_the_end", b"<a x=\"open>", [(b"x", b"open")], None),
    ("duplicates_kept_in_order", b"<a x=1 x=2>", [(b"x", b"1"), (b"x", b"2")], None),
    ("case_kept", b"<A HREF=X>", [(b"HREF", b"X")], None),
    ("line_end_in_a_value_is_a_blank", b"<a t=\"1\n2\" u=\"3\r4\">", [(b"t", b"1 2"), (b"u", b"3 4")], None),
    ("directive_in_a_value_is_whole", b"<a href=<!--#echo var=\"X\" -->>", [(b"href", b"<!--#echo var=\"X\" -->")],
     None),
    ("references", b"<a t=\"&amp;&lt;&#65;&#x42;&copy\" u=\"&ampx\" v=\"&#0;\">",
     [(b"t", b"&amp;&lt;&#65;&#x42;&copy"), (b"u", b"&ampx"), (b"v", b"&#0;")],
     [(b"t", b"&<AB\xc2\xa9"), (b"u", b"&ampx"), (b"v", "\ufffd".encode())]),
    ("bytes_past_ascii_stay", b"<a t=\"\xff&amp;\">", [(b"t", b"\xff&amp;")], [(b"t", b"\xff&")]),
]


class Attributes(unittest.TestCase):
    def test_table(self):
        for name, tag, raw, decoded in CASES:
            with self.subTest(case=name):
                self.assertEqual(quarvel.attributes(tag), raw)
                self.assertEqual(quarvel.attributes(bytearray(tag), decode=True), raw if decoded is None else decoded)

    def test_a_long_value_is_one_value(self):
        value = b"v" * 10000
        self.assertEqual(quarvel.attributes(b"<a x=\"" + value + b"\">"), [(b"x", value)])

    def test_a_cut_tag_joined_from_its_tokens(self):
        tag = b"<a x=\"" + b"y" * 5000 + b"\" z>"
        pieces = [t.data for t in quarvel.tokens(tag)]
        self.assertGreater(len(pieces), 1)
        self.assertEqual(quarvel.attributes(b"".join(pieces)), [(b"x", b"y" * 5000), (b"z", None)])

    def test_wrong_types(self):
        with self.assertRaises(TypeError):
            quarvel.attributes("<a x=1>")
        with self.assertRaises(TypeError):
            quarvel.attributes(b"<a x=1>", True)

    def test_arguments_in_every_form(self):
        # The tag by keyword, any truth for decode, and each wrong argument with its own error.
        self.assertEqual(quarvel.attributes(tag=b"<a x=&amp;>", decode=1, rules="html"), [(b"x", b"&")])
        self.assertEqual(quarvel.attributes(memoryview(b"<a x=&amp;>"), decode=[]), [(b"x", b"&amp;")])

        class Untruthful:
            def __bool__(self):
                raise ZeroDivisionError

        cases = [
            (lambda: quarvel.attributes(b"<a>", decode=Untruthful()), ZeroDivisionError, ""),
            (lambda: quarvel.attributes(b"<a>", rules=3), TypeError, "rules must be a str"),
            (lambda: quarvel.attributes(b"<a>", rules="y"), ValueError, "unknown rules"),
            (lambda: quarvel.attributes(b"<a>", colour=1), TypeError, "invalid keyword"),
            (lambda: quarvel.attributes(memoryview(b"<a b>")[::2]), BufferError, ""),
            (lambda: quarvel.attributes(), TypeError, "tag"),
        ]
        for call, error, words in cases:
            with self.assertRaisesRegex(error, words):
                call()


if __name__ == "__main__":
    unittest.main()
