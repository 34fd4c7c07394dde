# SPDX-License-Identifier: MIT
# The documented examples, the fields and their escapes, and which tags list attributes.
printf '<a href="x.html" class=big>\n<input disabled>\n' >in.html
run in.html
expect_status 0
expect_no_err
expect_out_printf '1\ta\thref\tx.html\n1\ta\tclass\tbig\n2\tinput\tdisabled\n'

# Under the listing rules: quotes of each kind, a value left open, an empty value, a
# directive, duplicates and the case of the names as written.
cat >page.html <<'HTML'
<P Class='x y' ID=z lang="">
<a href='#index-top' title="it's">
<a href="<!--#echo var="u" -->" b=<!--#if x="1 2" -->y>
<img alt="open quote>
<a b=1 b=2/>
HTML
run --rules=listing page.html
expect_status 0
expect_out_printf '%s\n' \
    '1	P	Class	x y' '1	P	ID	z' '1	P	lang	' \
    "2	a	href	#index-top" "2	a	title	it's" \
    '3	a	href	<!--#echo var="u" -->' '3	a	b	<!--#if x="1 2" -->y' \
    '4	img	alt	open quote' \
    '5	a	b	1' '5	a	b	2/'

# By the HTML rules, the default: a '>' inside quotes is part of the value, a directive is
# no value of its own, a quote left open runs to the end of the input, where the standard
# drops the tag, and the tags inside script, style, title and textarea text are text.
cat >html.html <<'HTML'
<a href="x>y" title='a>b'>
<a href="<!--#echo var="u" -->" b=c>
<script>s = '<a href="no">';</script><style>a<b c=d>{}</style>
<title><a href=no></title><textarea><a href=no></textarea><noscript><a href=yes></noscript>
<img alt="open quote>
<a b=1 b=2/>
HTML
run html.html
expect_status 0
expect_out_printf '%s\n' \
    '1	a	href	x>y' "1	a	title	a>b" \
    '2	a	href	<!--#echo var=' '2	a	u"' '2	a	--' \
    '4	a	href	yes'
# The XML rules read quotes alike, and know no raw text.
printf '<a href="x>y"/><script>s = "<a b=\x27c\x27/>";</script>' >xml.xml
run --rules=xml xml.xml
expect_out_printf '1\ta\thref\tx>y\n1\ta\tb\tc\n'

# Escapes in every field: a backslash, a tab inside quotes, a zero byte; a line end inside a
# value is part of it (CR LF as one), written \n; under the listing rules it arrives as a
# blank. (A tab between names is a blank.)
printf '<a b="x\\y\tz" c="1\0002" d="3\r\n4">\n<e\\f g=h>' >escapes.html
run escapes.html
expect_out_printf '1\ta\tb\tx\\\\y\\tz\n1\ta\tc\t1\\02\n1\ta\td\t3\\n4\n3\te\\\\f\tg\th\n'
run --rules=listing escapes.html
expect_out_printf '1\ta\tb\tx\\\\y\\tz\n1\ta\tc\t1\\02\n1\ta\td\t3 4\n3\te\\\\f\tg\th\n'

# End tags, comments, declarations, processing instructions and names that begin with no
# letter list nothing, and neither does script text; under the listing rules a tag inside
# script text is a tag, which runs to the next '>'.
cat >none.html <<'HTML'
</a href=x><!-- a=b --><!DOCTYPE html><?xml version="1.0"?><1a b=c>< a b>
<script>if (a<b c=d) x();</script>
HTML
run none.html
expect_status 0
expect_out_printf ''
run --rules=listing none.html
expect_status 0
expect_out_printf '2\tb\tc\td)\n2\tb\tx();<\n2\tb\tscript\n'

# LINE is the line where the tag begins, for a tag over several lines too.
printf '<p>\n<a\nhref="x"\n\nclass=y>\n<b c>' >lines.html
run lines.html
expect_out_printf '2\ta\thref\tx\n2\ta\tclass\ty\n6\tb\tc\n'

# Standard input, by default and as "-".
STDIN=in.html run
expect_out_printf '1\ta\thref\tx.html\n1\ta\tclass\tbig\n2\tinput\tdisabled\n'
STDIN=in.html run -
expect_out_printf '1\ta\thref\tx.html\n1\ta\tclass\tbig\n2\tinput\tdisabled\n'
