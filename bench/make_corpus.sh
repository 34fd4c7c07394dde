#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the benchmark corpus (never committed) from documentation that Debian packages install.
#
#   bench/make_corpus.sh [--mb N] [--files N] [DIR]
#
# DIR defaults to $QUARVEL_CORPUS, else corpus/ at the repository root. N MB (default 100,
# 1 MB = 10^6 bytes) sets the size of the HTML and the XML corpus; the adversarial inputs are
# N/2 MB each and the single long line 2N MB. --files sets how many small files the tree gets
# (default 3000). Whatever already exists is kept, so a second run only prints the sizes.
# Installs the packages it reads with apt-get when they are missing (needs root then).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
mb=100
files=3000
dir=${QUARVEL_CORPUS:-$root/corpus}
while [ $# -gt 0 ]; do
  case $1 in
    --mb) mb=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) dir=$1; shift ;;
  esac
done
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
bytes=$((mb * 1000000))
half=$((bytes / 2))

html_packages="python3.11-doc libboost1.81-doc apache2-doc postgresql-doc-15 sqlite3-doc"
xml_packages="docbook-xsl docbook-xsl-ns docbook-xml docbook5-xml shared-mime-info unicode-cldr-core"

missing=""
for p in $html_packages $xml_packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "installing:$missing"
  if [ "$(id -u)" != 0 ]; then echo "need root to install:$missing" >&2; exit 1; fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

# Regular HTML files of the packages, one package after the other, as "package<TAB>size<TAB>path",
# then taken round-robin over the packages so that any prefix of the list mixes them all.
html_list() {
  local i=0
  for p in $html_packages; do
    dpkg -L "$p" | grep -E '\.html?$' | LC_ALL=C sort | xargs -d '\n' stat --printf '%F\t%s\t%n\n' \
      | awk -F'\t' -v i="$i" '$1 == "regular file" { print i "\t" $2 "\t" $3 }'
    i=$((i + 1))
  done | awk -F'\t' '{ n[$1]++; line[$1, n[$1]] = $2 "\t" $3; if ($1 + 1 > k) k = $1 + 1 }
    END { for (j = 1; ; j++) { any = 0
            for (p = 0; p < k; p++) if (j <= n[p]) { print line[p, j]; any = 1 }
            if (!any) break } }'
}

# Prints the paths of the list on stdin ("size<TAB>path") until their sizes add up to $1.
take_bytes() { awk -F'\t' -v want="$1" 'total >= want { exit } { total += $1; print $2 }'; }

list=$(mktemp)
trap 'rm -f "$list" "$list".*' EXIT
html_list >"$list"

if [ ! -s "$dir/html.html" ]; then
  echo "making html.html"
  take_bytes "$bytes" <"$list" | xargs -r -d '\n' cat >"$dir/html.html.part"
  mv "$dir/html.html.part" "$dir/html.html"
fi
if [ ! -s "$dir/html-1m.html" ]; then
  take_bytes 1000000 <"$list" | xargs -r -d '\n' cat >"$dir/html-1m.html"
fi

if [ ! -d "$dir/small" ]; then
  echo "making small/ ($files files)"
  mkdir -p "$dir/small.part"
  head -n "$files" "$list" | cut -f2 | xargs -r -d '\n' cp --parents -t "$dir/small.part"
  mv "$dir/small.part" "$dir/small"
fi

if [ ! -s "$dir/xml.xml" ]; then
  echo "making xml.xml"
  { for p in docbook-xsl docbook-xsl-ns docbook-xml docbook5-xml shared-mime-info unicode-cldr-core; do
      dpkg -L "$p" | grep -E '\.(xml|xsl)$' | LC_ALL=C sort
    done; } | xargs -d '\n' stat --printf '%F\t%n\n' | awk -F'\t' '$1 == "regular file" { print $2 }' \
    | python3 "$here/corpus_tools.py" xml "$dir/xml.xml.part" "$bytes"
  mv "$dir/xml.xml.part" "$dir/xml.xml"
fi

mkdir -p "$dir/adversarial"
adversarial() {  # kind file size
  if [ ! -s "$dir/adversarial/$2" ]; then
    echo "making adversarial/$2"
    python3 "$here/corpus_tools.py" adversarial "$1" "$dir/adversarial/$2.part" "$3"
    mv "$dir/adversarial/$2.part" "$dir/adversarial/$2"
  fi
}
adversarial quote_blanks quote_blanks.html "$half"
adversarial directives directives.html "$half"
adversarial long_line long_line.txt $((2 * bytes))
adversarial zeros zeros.bin "$half"
adversarial line_feeds line_feeds.txt "$half"
adversarial open_comment open_comment.html "$half"

echo "corpus in $dir:"
(cd "$dir" && for f in html.html html-1m.html xml.xml adversarial/*; do
  printf '  %-32s %12d bytes\n' "$f" "$(stat -c %s "$f")"
done
printf '  %-32s %12d bytes in %d files\n' small/ "$(find small -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')" \
  "$(find small -type f | wc -l)")
