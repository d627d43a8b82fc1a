#!/bin/bash
# A sweep over a picture set as a Slurm job array, one shard per task (docs/scale-out.md):
#   sbatch --array=1-64 scripts/slurm-sweep.sbatch PICTURES OUTDIR [SWEEP OPTIONS...]
# then, when every task is done:
#   mozaro-cli --merge OUTDIR/part-*.csv --summary=summary.csv --html=report.html
# PICTURES, OUTDIR and mozaro-cli must be on storage every node sees; the point cache
# lives in OUTDIR/cache, so a task run again measures only what it had not finished.
#SBATCH --job-name=mozaro-sweep
#SBATCH --cpus-per-task=4
#SBATCH --mem=8G
#SBATCH --time=04:00:00
#SBATCH --output=%x-%A_%a.log
set -euo pipefail

pictures=${1:?usage: sbatch --array=1-N slurm-sweep.sbatch PICTURES OUTDIR [SWEEP OPTIONS...]}
outdir=${2:?usage: sbatch --array=1-N slurm-sweep.sbatch PICTURES OUTDIR [SWEEP OPTIONS...]}
shift 2
cli=${MOZARO_CLI:-mozaro-cli}
task=${SLURM_ARRAY_TASK_ID:?not a task of a job array (sbatch --array=1-N)}
# The shard of this task among all of the array's, whatever its first index (1-64 or
# 0-63; the range must be whole, with no gaps).
k=$((task - SLURM_ARRAY_TASK_MIN + 1))
n=$((SLURM_ARRAY_TASK_MAX - SLURM_ARRAY_TASK_MIN + 1))

mkdir -p "$outdir"
export MOZARO_THREADS=${SLURM_CPUS_PER_TASK:-1}
# The part is written whole or not at all, so a merge never sees half a file.
"$cli" --sweep "$pictures" --shard="$k/$n" --cache="$outdir/cache" --csv="$outdir/part-$k.csv" "$@"
