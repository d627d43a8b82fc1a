#!/usr/bin/env bash
# What may include what (docs/architecture.md): every quoted include of every source
# file of a folder must name a folder of its floor or below, and the folders without
# Qt include none of its headers. Prints each wrong line; exit 1 when there is one.
set -u
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root" || exit 2

# folder: the folders its files may include (its own is always allowed)
allowed() {
  case $1 in
    core) echo "" ;;
    codec|codec/block|codec/wavelet|codec/block/simd|codec/wavelet/simd) echo "core codec codec/block codec/wavelet codec/block/simd codec/wavelet/simd" ;;
    platform/bitmap) echo "core" ;;
    platform/framework) echo "core" ;;
    view) echo "core codec codec/block codec/wavelet platform/bitmap platform/framework" ;;
    app|app/res|app/tools) echo "core codec codec/block codec/wavelet platform/bitmap platform/framework view app app/res" ;;
    lab|lab/simd) echo "core codec codec/block codec/wavelet lab lab/simd" ;;
    lab/session) echo "core codec codec/block codec/wavelet lab platform/bitmap" ;;
    lab/window) echo "core codec codec/block codec/wavelet lab lab/session platform/bitmap platform/framework" ;;
    cli) echo "core codec codec/block codec/wavelet lab platform/bitmap" ;;
    *) echo "?" ;;
  esac
}
no_qt="core codec codec/block codec/wavelet codec/block/simd codec/wavelet/simd platform/bitmap lab lab/simd lab/session cli"

bad=0
while IFS= read -r file; do
  dir=$(dirname "$file")
  [ "$dir" = "lab/window/translations" ] && continue
  ok=" $dir $(allowed "$dir") "
  if [[ $ok == *" ? "* ]]; then
    echo "$file: its folder has no floor in this check"
    bad=1
    continue
  fi
  while IFS= read -r line; do
    target=${line#*\"}
    target=${target%%\"*}
    case $target in */*) folder=$(dirname "$target") ;; *) continue ;; esac
    if [[ $ok != *" $folder "* ]]; then
      echo "$file: $line"
      bad=1
    fi
  done < <(grep -E '^\s*#\s*include\s+"' "$file")
  if [[ " $no_qt " == *" $dir "* ]] && grep -qE '^\s*#\s*include\s+<Q' "$file"; then
    echo "$file: includes Qt"
    bad=1
  fi
done < <(git ls-files 'core/*' 'codec/*' 'platform/*' 'view/*' 'app/*' 'lab/*' 'cli/*' | grep -E '\.(h|cpp|inl)$')
exit $bad
