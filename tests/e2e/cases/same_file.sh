# A file listed onto itself loses nothing: the listing reads the whole old file.
printf '<a>\n<b>\n' >page.html
run page.html page.html
expect_status 0
expect_file page.html <<'TEXT'
1000:<a>
2001:
1000:<b>
2001:
TEXT

# The output a link to the input: the link is replaced, the input stays as it was.
printf '<c>' >real.html
ln -s real.html alias.html
run real.html alias.html
expect_status 0
expect_file real.html < <(printf '<c>')
expect_file alias.html <<'TEXT'
1000:<c>
TEXT
