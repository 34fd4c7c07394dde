#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# make_seeds.sh - rebuilds the seed corpus in fuzz/corpus/ from the test fixtures, the sample
# page and a few hand-made inputs (comments, directives, CR LF, zero bytes, long tokens).
# The listing target reads the bytes as they are; the reader target wants three header bytes
# in front that choose the capacities (see reader_fuzzer.cpp), so each of its seeds is one
# input behind a few headers. Run from anywhere; the files are small and committed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
listing=$root/fuzz/corpus/listing
reader=$root/fuzz/corpus/reader
api=$root/fuzz/corpus/api
rm -rf "$listing" "$reader" "$api"
mkdir -p "$listing" "$reader" "$api"

cp "$root"/tests/data/hello.html "$listing/fixture-hello.html"
cp "$root"/tests/data/hello.terse "$listing/fixture-hello.terse"
cp "$root"/samples/hello.html "$listing/sample-hello.html"
x() { head -c "$1" /dev/zero | tr '\0' "$2"; }
printf '<!-- a -- b --> x <!--\nmulti\r\nline\n- - -->y<!-- -- >z' >"$listing/comments.html"
printf '<a href="<!--#echo var="x" -->">t</a><!--#include file="y" --><b <!--#x-->\n>' >"$listing/directives.html"
printf 'one\r\ntwo\rthree\r\r\n<p\r\nclass=x>\r<q\r>\r' >"$listing/crlf.txt"
printf 'a\0b\n<p\0>\n<!--\0-->' >"$listing/zeros.bin"
printf 'a\xff\x1a\x01<b\x80>\t\f\v' >"$listing/bytes.bin"
printf '<a href=x' >"$listing/unclosed-tag.html"
printf '<?xml version="1.0"?>\n<!DOCTYPE html>\n<![CDATA[ <x> ]]>\n<a\n\n\n>' >"$listing/declarations.xml"
{ x 4095 t; printf '<a>'; x 5000 u; printf '\n'; } >"$listing/long-text.txt"
{ printf '<a title="'; x 3000 b; printf ' c d" e f'; x 1200 g; printf ' h>'; } >"$listing/long-tag.html"
{ printf '<!--'; x 4089 c; printf -- '-->'; printf '<!--'; x 4090 c; printf -- '--->'; } >"$listing/long-comment.html"

# Headers for the reader: capacity 4096; 3; 2..257 from 0x40; a schedule of 2, 3 and more;
# the same with calls of capacity <= 1; capacities <= 1 first, then 2..4096; a changing
# schedule over the whole range.
headers=('\x02\x00\x00' '\x00\x01\x00' '\x03\x40\x00' '\x05\xaa\x55' '\x06\x5a\x13' '\x07\x02\x81' '\x04\x37\x99')
i=0
for seed in "$listing"/*; do
    name=$(basename "$seed")
    for k in 0 1 2; do
        h=${headers[$(((i + k) % ${#headers[@]}))]}
        { printf "$h"; cat "$seed"; } >"$reader/$name.$k"
    done
    i=$((i + 1))
done
# Every header in front of the comments, where the capacity matters most.
for k in "${!headers[@]}"; do
    { printf "${headers[$k]}"; cat "$listing/comments.html"; } >"$reader/comments-all.$k"
done

# The C interface's target reads the bytes as they are, as the listing's does; one more seed
# with what positions turn on (a byte order mark, lone CRs, line ends in tags and a cut), one
# more with what a push lexer must wait for.
cp "$listing"/* "$api/"
{ printf '\xef\xbb\xbf<p>\r<a\r\nb>\rc<!-- x\r\ny -->'; x 4100 w; printf '<q\n>'; } >"$api/positions.html"
# A tag whose line ends become blanks takes two input bytes for each: the most a token takes.
{ printf '<a'; for i in $(seq 2700); do printf '\r\n'; done; x 2000 c; printf '>'; } >"$api/crlf-tag.html"
# What the HTML and XML rules read otherwise: quoted '>', comment forms, bogus comments, raw
# text and script escapes, foreign content, a DOCTYPE's internal subset, markup left open.
printf '<a href="x>y" b=\x27>\x27>t</>< x</ x><!-->-<!--->-<!-- -- > --!><?p>?><!x><title><b></title>' >"$api/markup.html"
printf '<script><!--<script>x</script>--></script\n><svg><math><![CDATA[>]]></math></svg><style></STYLE/><plaintext></plaintext>\n<a' >"$api/raw-text.html"
printf '<?xml version="1.0"?>\r\n<!DOCTYPE n [<!ENTITY e "]>"><!-- ]> --><?p ]>?>]><n a=\x27>\x27><![CDATA[]]]]>]]><!---->< x<!-- open' >"$api/markup.xml"
# The attribute reader: byte 0 says whether "<a " goes in front (bit 0) and one piece size
# (bits 1..7); the rest is the tag.
attributes=$root/fuzz/corpus/attributes
rm -rf "$attributes"
mkdir -p "$attributes"
printf '\x00<a href="x.html" class=big>' >"$attributes/documented.tag"
printf '\x00<input disabled>' >"$attributes/no-value.tag"
printf '\x07b=\x27c\x27 d = "e\nf" g=h/i j/ =k l="<!--#echo var="u" -->" m=<!--#x y -->n>' >"$attributes/states.tag"
printf '\x0bv="&amp;&amp &ampx &not=1 &#0;&#x80;&#xD800;&#1114112;&#65&notin;&CounterClockwiseContourIntegral;&nGt;"' >"$attributes/references.tag"
printf '\x20<p title="open quote' >"$attributes/open-quote.tag"
printf '\x01a=\x27open\r\nq\0 <!--# x' >"$attributes/odd-bytes.tag"
{ printf '\x41<div'; for i in $(seq 1 300); do printf ' data-%d="v%d"' "$i" "$i"; done; printf '>'; } >"$attributes/many.tag"
printf '\x00</a b=c>' >"$attributes/end-tag.tag"
# Whole tags as the tag walk reads them under the HTML and XML rules, and ones it leaves to the
# reader: a '>' before the end, a value left open, a CR; the longest tag it reads (4031 bytes)
# and one a byte longer.
printf '\x00<a href="x>y" title=\x27p\nq\x27\nb = c d e= f/>' >"$attributes/walk.tag"
printf '\x00<a b=c>d> e=\x27f>' >"$attributes/walk-hand-off.tag"
printf '\x00<a b="x\r\ny" c=\0>' >"$attributes/walk-cr.tag"
printf '\x00<a v="%s">' "$(x 4023 v)" >"$attributes/walk-longest.tag"
printf '\x00<a v="%s">' "$(x 4024 v)" >"$attributes/walk-past-longest.tag"

# The text extractor reads the bytes as they are: the listing's seeds, and pages that reach
# each of its rules (hidden and raw elements, references, pre, tables, lists, open elements).
text=$root/fuzz/corpus/text
rm -rf "$text"
mkdir -p "$text"
cp "$listing"/* "$text/"
printf '<title>t</title><script>a<b</script><style>p{}</style><noscript><p>n</noscript><template><template>x</template>y</template><iframe>i</iframe>z' >"$text/hidden.html"
printf '&amp;&amp &ampx &notit; &notin; &#0;&#x80;&#xD800;&#1114112;&#65&nbsp;&CounterClockwiseContourIntegral;' >"$text/references.html"
printf '<pre>\n  a  b\n</pre><listing>\nx</listing><textarea>\n&lt;<b></textarea><xmp>&amp;<i></xmp>' >"$text/preformatted.html"
printf '<table><tr><td>a<td>b<table><td>c</table><tr><th>d</table><ul><li>e<ul><li>f</ul></ul><dl><dt>g<dd>h</dl>' >"$text/structure.html"
printf '<p>a<div>b<p>c<br><br><br>d</br><h1>e</h1></p><plaintext>f <g> &amp;' >"$text/open-elements.html"
