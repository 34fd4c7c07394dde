# SPDX-License-Identifier: MIT
# A long quoted attribute: the tag is cut at the first blank past six sevenths of the
# 4096-byte buffer, since up to there the blanks stand inside the open quote.
words=$(printf 'abcdefghi %.0s' $(seq 400))   # 4000 bytes, a blank at every tenth
tag="<img alt=\"$words\">"                      # 4012 bytes, the quote opens at byte 9
printf '%s\n' "$tag" >long.html
first=${tag:0:3520}   # up to and including the blank at byte 3519, the first past 3510
rest=${tag:3520}

run long.html
printf '1100:%s\n1010:%s\n2001:\n' "$first" "$rest" >want
expect_bytes terse out want
run -n long.html
printf '1/1100:%s\n1/1010:%s\n1/2001:\n' "$first" "$rest" >want
expect_bytes numbered out want
run -v long.html
printf "/Tag/Trunc: '%s'\n/Tag/Cont: '%s'\n/Txt+LF: ''\n" "$first" "$rest" >want
expect_bytes verbose out want

# Without the quote the same tag is cut at the first blank past two thirds (byte 2738).
tag="<img alt=$words>"
printf '%s' "$tag" >unquoted.html
run unquoted.html
printf '1100:%s\n1010:%s\n' "${tag:0:2739}" "${tag:2739}" >want
expect_bytes "unquoted terse" out want
