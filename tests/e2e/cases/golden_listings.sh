# SPDX-License-Identifier: MIT
# Every fixture in tests/data is listed in each layout it has an expected listing for:
# NAME.terse (no option), NAME.verbose (-v), NAME.terse-n (-n), NAME.verbose-n (-v -n).
for page in "$DATA"/*.html "$DATA"/*.xml; do
    [ -e "$page" ] || continue
    base=${page%.*}
    for layout in terse verbose terse-n verbose-n; do
        [ -e "$base.$layout" ] || continue
        case $layout in
            terse) opts=() ;;
            verbose) opts=(-v) ;;
            terse-n) opts=(-n) ;;
            verbose-n) opts=(-v -n) ;;
        esac
        # As a named file, through standard input, and into a named output file.
        run "${opts[@]}" "$page"
        expect_bytes "$(basename "$page") $layout" out "$base.$layout"
        expect_no_err
        expect_status 0
        STDIN=$page run "${opts[@]}" - -
        expect_bytes "$(basename "$page") $layout from stdin" out "$base.$layout"
        run "${opts[@]}" "$page" listing.txt
        expect_no_out
        expect_bytes "$(basename "$page") $layout into a file" listing.txt "$base.$layout"
    done
done
