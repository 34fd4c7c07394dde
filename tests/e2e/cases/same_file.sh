# A file listed onto itself loses nothing: the listing reads the whole old file.
printf '<a>\n<b>\n' >page.html
run page.html page.html
if on_windows; then
    # An open file cannot be deleted on Windows, and creating it again would empty the
    # input: the listing is refused and the file stays as it was.
    expect_status 2
    expect_err <<'TEXT'
ERROR: could not create 'page.html'
TEXT
    expect_file page.html < <(printf '<a>\n<b>\n')
else
    expect_status 0
    expect_file page.html <<'TEXT'
1000:<a>
2001:
1000:<b>
2001:
TEXT
fi

# The output a link to the input: the link is replaced, the input stays as it was.
if ! skip_on_windows "an output that is a symbolic link to the input (wine follows ln -s links as the files they name)"; then
    printf '<c>' >real.html
    ln -s real.html alias.html
    run real.html alias.html
    expect_status 0
    expect_file real.html < <(printf '<c>')
    expect_file alias.html <<'TEXT'
1000:<c>
TEXT
fi
