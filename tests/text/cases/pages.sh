# SPDX-License-Identifier: MIT
# A whole page through the program: the title, script, style and comment left out, a table's
# cells parted by tabs, a list's items and a paragraph on lines of their own, references
# decoded, a pre's whitespace kept.
cat >page.html <<'HTML'
<!DOCTYPE html>
<html>
<head>
  <title>Not shown</title>
  <style>body { margin: 0 }</style>
  <script>if (a < b) document.write("<p>no</p>");</script>
</head>
<body>
  <!-- a comment -->
  <h1>Caf&eacute; &amp; bar</h1>
  <p>Open   <b>daily</b>,
     9&ndash;5.</p>
  <table>
    <tr><th>Day</th><th>Hours</th></tr>
    <tr><td>Mon</td><td>9 &ndash; 5</td></tr>
  </table>
  <ul>
    <li>Coffee</li>
    <li>Tea</li>
  </ul>
<pre>
  two  blanks
</pre>
</body>
</html>
HTML
run page.html
expect_status 0
expect_no_err
expect_out_printf 'Caf\303\251 & bar\n\nOpen daily, 9\342\200\2235.\n\nDay\tHours\nMon\t9 \342\200\223 5\n\nCoffee\nTea\n\n  two  blanks\n'

# The CR LF line ends of a page make no difference.
sed 's/$/\r/' page.html >crlf.html
run crlf.html
expect_status 0
expect_out_printf 'Caf\303\251 & bar\n\nOpen daily, 9\342\200\2235.\n\nDay\tHours\nMon\t9 \342\200\223 5\n\nCoffee\nTea\n\n  two  blanks\n'
