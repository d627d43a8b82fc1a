#!/usr/bin/env bash
# A sharded sweep as docs/scale-out.md runs one: a few small pictures, every shard a
# job of GNU parallel, the parts merged; the merged CSV, JSON and summary must be the
# bytes of the sweep over the whole set. Skipped (exit 77) without GNU parallel.
# The Slurm script (scripts/slurm-sweep.sbatch) runs its tasks here too, without Slurm.
# Usage: sharded_sweep.sh MOZARO_CLI TESTDATA_DIR
set -eu
cli=$1
data=$2
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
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
# The Slurm job array's script, its tasks run here one after the other as Slurm would
# start them (indices 0-2), each with its own part; then the same merge.
for task in 0 1 2; do
  SLURM_ARRAY_TASK_ID=$task SLURM_ARRAY_TASK_MIN=0 SLURM_ARRAY_TASK_MAX=2 SLURM_CPUS_PER_TASK=2 MOZARO_CLI="$cli" \
    bash "$scripts/slurm-sweep.sbatch" set slurm --qualities=10-90/20 >/dev/null
done
"$cli" --merge slurm/part-*.csv --csv=slurm.csv >/dev/null
if ! cmp whole.csv slurm.csv; then
  echo "the Slurm tasks' merge differs from whole.csv"
  status=1
fi
rows=$(($(wc -l <merged.csv) - 1))
if [ "$rows" -ne $((6 * 2 * 5)) ]; then
  echo "merged.csv has $rows points, not 60"
  status=1
fi
[ $status -eq 0 ] && echo "the $shards shards, and the 3 Slurm tasks, merge into the whole sweep ($rows points)"
exit $status
