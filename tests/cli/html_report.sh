#!/usr/bin/env bash
# The page of --html as a browser renders it: headless Chromium loads it from the
# file, runs its script and gives back the DOM; the page must log no console error,
# and every BD-rate of the summary's CSV must be in the rendered page as the same
# number. Skipped (exit 77) without Chromium.
# Usage: html_report.sh MOZARO_CLI TESTDATA_DIR
set -eu
cli=$1
data=$2
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "Chromium is not installed: skipped"
  exit 77
fi
work=$(mktemp -d /tmp/mozaro-html-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/set/sub"
cp "$data/bmpsuite/g/rgb24.bmp" "$data/bmpsuite/g/pal8.bmp" "$work/set/"
cp "$data/bmpsuite/g/rgb16.bmp" "$work/set/sub/"
cd "$work"
"$cli" --sweep set --qualities=10-90/10 --metrics=ssimulacra2 --html=page.html --summary=summary.csv >/dev/null

flags=(--headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update
       --disable-sync --user-data-dir="$work/profile" --enable-logging=stderr --v=0)
# Chromium's sandbox refuses to run as root.
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
timeout 120 "$browser" "${flags[@]}" --dump-dom "file://$work/page.html" >dom.html 2>browser.log
status=0
if grep -q ':CONSOLE' browser.log; then
  echo "the page logged to the console:"
  grep ':CONSOLE' browser.log
  status=1
fi
if ! grep -q '</html>' dom.html; then
  echo "no rendered page"
  status=1
fi
# Every figure of the summary: its exact value in a cell's data-value.
checked=0
while IFS= read -r value; do
  checked=$((checked + 1))
  if ! grep -qF "data-value=\"$value\"" dom.html; then
    echo "BD-rate $value of summary.csv is not on the rendered page"
    status=1
  fi
done < <(awk -F, 'NR > 1 && $4 != "warning" && $5 != "" { print $5 }' summary.csv)
if [ "$checked" -lt 10 ]; then
  echo "only $checked figures in summary.csv"
  status=1
fi
# The picture table: a row a picture, each with a thumbnail.
rows=$(grep -o '<img src="data:image/bmp;base64,' dom.html | wc -l)
if [ "$rows" -ne 3 ]; then
  echo "$rows thumbnails, not 3"
  status=1
fi
# Nothing to fetch: no address but the SVG namespace.
if grep -oE '(src|href)="[a-z]+:[^"]*' dom.html | grep -vE '^(src|href)="data:' | grep -q .; then
  echo "the page refers to something outside it:"
  grep -oE '(src|href)="[a-z]+:[^"]{0,40}' dom.html | grep -vE '^(src|href)="data:'
  status=1
fi
# The sorting script: a copy of the page clicks column heads and leaves the order of
# the picture column in an attribute. By name twice (the second click reverses), then
# by the first BD-rate (numbers first, n/a last).
probe="document.body.setAttribute('data-by-name',(function(){var h=document.querySelectorAll('#picture-table th');h[2].click();h[2].click();return Array.from(document.querySelectorAll('#picture-table tbody tr')).map(function(r){return r.cells[2].textContent;}).join('|');})());"
probe+="document.body.setAttribute('data-by-rate',(function(){var h=document.querySelectorAll('#picture-table th');h[4].click();return Array.from(document.querySelectorAll('#picture-table tbody tr')).map(function(r){return r.cells[2].textContent;}).join('|');})());"
awk -v probe="$probe" '{ sub(/<\/body>/, "<script>" probe "</script></body>") } 1' page.html >probe.html
timeout 120 "$browser" "${flags[@]}" --dump-dom "file://$work/probe.html" >probe-dom.html 2>probe.log
expected_name='data-by-name="sub/rgb16.bmp|rgb24.bmp|pal8.bmp"'
if ! grep -qF "$expected_name" probe-dom.html; then
  echo "sorting by name gave $(grep -o 'data-by-name="[^"]*"' probe-dom.html), not $expected_name"
  status=1
fi
# The order by BD-rate, from the summary's per-picture rows of the first comparison.
by_rate=$(awk -F, 'NR > 1 && $4 == "picture" && n < 3 { n++; print ($5 == "" ? "1e308" : $5) "," $6 }' summary.csv |
          sort -t, -k1,1g | sed 's/^[^,]*,//' | paste -sd'|')
if ! grep -qF "data-by-rate=\"$by_rate\"" probe-dom.html; then
  echo "sorting by BD-rate gave $(grep -o 'data-by-rate="[^"]*"' probe-dom.html), not $by_rate"
  status=1
fi
if grep -q ':CONSOLE' probe.log; then
  grep ':CONSOLE' probe.log
  status=1
fi
[ $status -eq 0 ] && echo "the rendered page shows the summary's $checked figures and logs no error"
exit $status
