#!/usr/bin/env bash
# Collects the seed inputs of every fuzz target into OUT/<target>/: the
# sample and test files its seed patterns name (the fuzz program lists them).
# Usage: fuzz/collect_seeds.sh FUZZ_PROGRAM OUT
set -euo pipefail
program=$1
out=$2
tree=$(cd "$(dirname "$0")/.." && pwd)
shopt -s globstar nullglob nocaseglob
KV_FUZZ_LIST=1 "$program" | while IFS=$'\t' read -r target patterns; do
  mkdir -p "$out/$target"
  count=0
  for pattern in $patterns; do
    for file in "$tree"/$pattern; do
      [ -f "$file" ] || continue
      # Named after the file's place in the tree, so that seeds never clash.
      rel=${file#"$tree"/}
      cp "$file" "$out/$target/${rel//\//_}"
      count=$((count + 1))
    done
  done
  echo "$target: $count seed files"
done
