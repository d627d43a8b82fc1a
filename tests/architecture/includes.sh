#!/usr/bin/env bash
# What may include what (docs/architecture.md): every quoted include of every source
# file of a folder must name a folder of its floor or below, and the folders without
# Qt include none of its headers. Prints each wrong line; exit 1 when there is one.
set -u
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root" || exit 2

git ls-files 'core/*' 'codec/*' 'platform/*' 'view/*' 'app/*' 'lab/*' 'adapters/*' 'cli/*' | grep -E '\.(h|cpp|inl)$' |
  xargs grep -HE '^\s*#\s*include\s+[<"]' | awk '
BEGIN {
  codec = "core codec codec/block codec/wavelet codec/block/simd codec/wavelet/simd"
  # folder: the folders its files may include (its own is always allowed)
  allowed["core"] = ""
  split("codec codec/block codec/wavelet codec/block/simd codec/wavelet/simd", c, " ")
  for (i in c) allowed[c[i]] = codec
  allowed["platform/bitmap"] = "core"
  allowed["platform/framework"] = "core"
  allowed["view"] = codec " platform/bitmap platform/framework"
  allowed["app"] = codec " platform/bitmap platform/framework view app app/res"
  allowed["app/res"] = allowed["app"]; allowed["app/tools"] = allowed["app"]
  allowed["lab/coding"] = codec
  allowed["lab"] = codec " lab lab/simd lab/coding"; allowed["lab/simd"] = allowed["lab"]
  allowed["lab/session"] = codec " lab lab/coding platform/bitmap"
  allowed["lab/dataset"] = allowed["lab"]
  # One adapter a library, over the foundation and the lab core; then the picture
  # files (every reader, chosen by the first bytes of a file), the list of reference codecs
  # and the codecs run as outside commands, each over the adapters it names.
  libs = "adapters/libjxl adapters/libjpeg adapters/libpng adapters/libwebp adapters/libavif adapters/openjpeg"
  split(libs, a, " ")
  for (i in a) allowed[a[i]] = codec " lab lab/coding platform/bitmap"
  allowed["adapters/pictures"] = codec " lab platform/bitmap " libs
  allowed["adapters/command"] = codec " lab platform/bitmap adapters/pictures " libs
  allowed["adapters/codecs"] = codec " lab " libs " adapters/pictures adapters/command"
  adapters = libs " adapters/pictures adapters/command adapters/codecs"
  allowed["lab/window"] = codec " lab lab/coding lab/session lab/dataset platform/bitmap platform/framework " adapters
  allowed["cli"] = codec " lab lab/coding lab/session lab/dataset platform/bitmap " adapters
  split("core codec codec/block codec/wavelet codec/block/simd codec/wavelet/simd platform/bitmap lab lab/simd lab/coding lab/session lab/dataset cli " adapters, q, " ")
  for (i in q) noQt[q[i]] = 1
  bad = 0
}
{
  colon = index($0, ":"); file = substr($0, 1, colon - 1); line = substr($0, colon + 1)
  dir = file; sub(/\/[^\/]*$/, "", dir)
  if (dir == "lab/window/translations") next
  if (!(dir in allowed)) {
    if (!(dir in told)) { print file ": its folder has no floor in this check"; told[dir] = 1; bad = 1 }
    next
  }
  if (line ~ /#[ \t]*include[ \t]*</) {
    if ((dir in noQt) && line ~ /<Q/) { print file ": includes Qt"; bad = 1 }
    next
  }
  target = line; sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
  if (target !~ /\//) next
  folder = target; sub(/\/[^\/]*$/, "", folder)
  ok = " " dir " " allowed[dir] " "
  if (index(ok, " " folder " ") == 0) { print file ": " line; bad = 1 }
}
END { exit bad }'
