#!/bin/sh
# The files of kv42vux4 from the lowest to the highest: each one (its header
# and its source) includes only files before it, so the stages include each
# other one way only. A file missing from the list fails the check too, so
# that every new file takes its place in the order.
# Usage: check_stage_order.sh KV42VUX4_DIR
cd "${1:?usage: check_stage_order.sh KV42VUX4_DIR}" || exit 2
order="structured_model messages memory_budget record_layer case_statuses cell_zones
model_settings case_reader stages data_file mesh_construction case_sections data_writer
case_writer driver main"
status=0
for file in *.h *.cpp; do
  name=${file%.*}
  below=""
  found=0
  for stage in $order; do
    if [ "$stage" = "$name" ]; then found=1; break; fi
    below="$below $stage"
  done
  if [ $found -eq 0 ]; then
    echo "$file: not in the stage order of check_stage_order.sh"
    status=1
    continue
  fi
  for included in $(sed -n 's|^#include "kv42vux4/\([a-z_0-9]*\)\.h".*|\1|p' "$file"); do
    [ "$included" = "$name" ] && continue
    case " $below " in
      *" $included "*) ;;
      *) echo "$file includes kv42vux4/$included.h, a stage above it"; status=1 ;;
    esac
  done
done
exit $status
