b='c' d = "e
f" g=h/i j/ =k l="<!--#echo var="u" -->" m=<!--#x y -->n>