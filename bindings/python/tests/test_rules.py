# SPDX-License-Identifier: MIT
"""The rules keyword: inputs whose tokens differ by rules, worked by hand, through every
function that takes it, and the errors for a name that is no rules."""
import io
import unittest

import quarvel

QUOTED_GT = b'<a title="x>y">z'
SCRIPT = b"<script>a<b</script>"
SPACED_DASHES = b"<!-- a -- > b -->c"
CDATA = b"<![CDATA[a>b]]>c"

# (name, input, rules, [(kind, data)])
CASES = [
    ("quoted_gt_ends_a_listing_tag", QUOTED_GT, "listing", [("tag", b'<a title="x>'), ("text", b'y">z')]),
    ("quoted_gt_stays_in_an_html_tag", QUOTED_GT, "html", [("tag", b'<a title="x>y">'), ("text", b"z")]),
    ("quoted_gt_stays_in_an_xml_tag", QUOTED_GT, "xml", [("tag", b'<a title="x>y">'), ("text", b"z")]),
    ("script_body_has_tags_in_a_listing", SCRIPT, "listing",
     [("tag", b"<script>"), ("text", b"a"), ("tag", b"<b</script>")]),
    ("script_body_is_text_in_html", SCRIPT, "html", [("tag", b"<script>"), ("text", b"a<b"), ("tag", b"</script>")]),
    ("spaced_dashes_close_a_listing_comment", SPACED_DASHES, "listing",
     [("comment", b"<!-- a -- >"), ("text", b" b -->c")]),
    ("spaced_dashes_do_not_close_an_html_comment", SPACED_DASHES, "html",
     [("comment", b"<!-- a -- > b -->"), ("text", b"c")]),
    ("cdata_cut_at_gt_in_a_listing", CDATA, "listing", [("tag", b"<![CDATA[a>"), ("text", b"b]]>c")]),
    ("cdata_outside_foreign_content_is_an_html_bogus_comment", CDATA, "html",
     [("comment", b"<![CDATA[a>"), ("text", b"b]]>c")]),
    ("cdata_is_one_xml_tag", CDATA, "xml", [("tag", b"<![CDATA[a>b]]>"), ("text", b"c")]),
    ("line_end_in_a_listing_tag_is_a_blank", b'<a t="1\r\n2">', "listing", [("tag", b'<a t="1 2">')]),
    ("line_end_in_an_html_tag_stays_a_line_feed", b'<a t="1\r\n2">', "html", [("tag", b'<a t="1\n2">')]),
    ("line_end_in_an_xml_tag_stays_a_line_feed", b'<a t="1\r\n2">', "xml", [("tag", b'<a t="1\n2">')]),
]


class Rules(unittest.TestCase):
    def test_tokens_by_rules(self):
        for name, data, rules, want in CASES:
            with self.subTest(case=name):
                got = list(quarvel.tokens(data, rules=rules))
                self.assertEqual([(t.kind, t.data) for t in got], want)
                # A line feed inside an HTML or XML tag does not end the token.
                self.assertFalse(any(t.line_feed for t in got))

    def test_listing_is_the_default(self):
        self.assertEqual([t.data for t in quarvel.tokens(QUOTED_GT)], [b'<a title="x>', b'y">z'])

    def test_listings_follow_the_rules(self):
        # Each record on one line: the line feed inside the HTML tag is written as a blank,
        # with no report.
        data = b'<a t="1\n2>3">z'
        want = {"listing": b'1000:<a t="1 2>\n2000:3">z\n', "html": b'1000:<a t="1 2>3">\n2000:z\n'}
        for rules, records in want.items():
            with self.subTest(rules=rules):
                reports = []
                self.assertEqual(quarvel.listing(data, rules=rules, reports=reports), records)
                self.assertEqual(reports, [])
                out = io.BytesIO()
                quarvel.list_file(data, out, rules=rules)
                self.assertEqual(out.getvalue(), records)

    def test_attributes_by_rules(self):
        tag = b'<a t="1\n2" u="x>y">'
        self.assertEqual(quarvel.attributes(tag), [(b"t", b"1 2"), (b"u", b"x>y")])
        self.assertEqual(quarvel.attributes(tag, rules="listing"), [(b"t", b"1 2"), (b"u", b"x>y")])
        for rules in ("html", "xml"):
            with self.subTest(rules=rules):
                self.assertEqual(quarvel.attributes(tag, rules=rules), [(b"t", b"1\n2"), (b"u", b"x>y")])
                self.assertEqual(quarvel.attributes(tag, decode=True, rules=rules), [(b"t", b"1\n2"), (b"u", b"x>y")])

    def test_a_directive_in_a_value_is_whole_under_the_listing_rules_only(self):
        page = b'<a href="<!--#echo var="X" -->">'
        [tag] = [t.data for t in quarvel.tokens(page)]
        self.assertEqual(quarvel.attributes(tag), [(b"href", b'<!--#echo var="X" -->')])
        # Under the HTML rules the value ends at its own quote, and the tag at the first '>'
        # after it.
        tag, rest = [t.data for t in quarvel.tokens(page, rules="html")]
        self.assertEqual((tag, rest), (b'<a href="<!--#echo var="X" -->', b'">'))
        self.assertEqual(quarvel.attributes(tag, rules="html"), [(b"href", b"<!--#echo var="), (b'X"', None), (b"--", None)])

    def test_unknown_rules(self):
        calls = [lambda r: quarvel.tokens(b"<p>", rules=r), lambda r: quarvel.listing(b"<p>", rules=r),
                 lambda r: quarvel.list_file(b"<p>", io.BytesIO(), rules=r),
                 lambda r: quarvel.attributes(b"<p>", rules=r)]
        for call in calls:
            for rules, error in (("HTML", ValueError), ("sgml", ValueError), ("", ValueError), (1, TypeError),
                                 (None, TypeError), (b"html", TypeError)):
                with self.subTest(call=call, rules=rules), self.assertRaises(error):
                    call(rules)

    def test_rules_are_keyword_only(self):
        with self.assertRaises(TypeError):
            quarvel.tokens(b"<p>", "html")


if __name__ == "__main__":
    unittest.main()
