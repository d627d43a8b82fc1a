#!/usr/bin/env bash
# A sharded sweep as docs/scale-out.md runs one: a few small pictures, every shard a
# job of GNU parallel, the parts merged; the merged CSV, JSON and summary must be the
# bytes of the sweep over the whole set. Skipped (exit 77) without GNU parallel.
# Usage: sharded_sweep.sh MOZARO_CLI TESTDATA_DIR
set -eu
cli=$1
data=$2
if ! parallel --version 2>/dev/null | grep -q 'GNU parallel'; then
  echo "GNU parallel is not installed: skipped"
  exit 77
fi
work=$(mktemp -d /tmp/mozaro-sharded-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/set/sub" "$work/set/other"
cp "$data/bmpsuite/g/rgb24.bmp" "$data/bmpsuite/g/pal8.bmp" "$work/set/"
cp "$data/bmpsuite/g/rgb16.bmp" "$data/bmpsuite/g/pal4.bmp" "$work/set/sub/"
cp "$data/bmpsuite/g/rgb32.bmp" "$data/bmpsuite/g/pal8os2.bmp" "$work/set/other/"
cd "$work"
sweep=(--sweep set --qualities=10-90/20)

"$cli" "${sweep[@]}" --csv=whole.csv --json=whole.json --summary=whole-summary.csv >/dev/null
shards=3
# Each shard its own job, with the cache on (as on shared storage); then the merge.
parallel --halt now,fail=1 "$cli" "${sweep[@]}" --cache=cache --shard={}/$shards --csv=part-{}.csv '>/dev/null' \
  ::: $(seq 1 $shards)
"$cli" --merge part-*.csv --csv=merged.csv --json=merged.json --summary=merged-summary.csv >/dev/null
status=0
for form in .csv .json -summary.csv; do
  if ! cmp "whole$form" "merged$form"; then
    echo "merged$form differs from whole$form"
    status=1
  fi
done
rows=$(($(wc -l <merged.csv) - 1))
if [ "$rows" -ne $((6 * 2 * 5)) ]; then
  echo "merged.csv has $rows points, not 60"
  status=1
fi
[ $status -eq 0 ] && echo "the $shards shards merge into the whole sweep ($rows points)"
exit $status
