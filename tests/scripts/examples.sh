#!/usr/bin/env bash
# The example files read as the README's walk-through says: each kind opens, with its channels,
# sample counts, element types and sampling rates. With --regenerate, the example script writes
# them afresh into a scratch folder and the same facts must hold there.
# Usage: examples.sh KALDEX EXAMPLES_DIR [--regenerate]   (exit 77 without the writers: skipped)
set -euo pipefail
kaldex="$1"
examples="$2"
if [[ "${3:-}" == --regenerate ]]; then
  /usr/bin/python3 -c 'import h5py, hdf5storage, numpy' 2> /dev/null || exit 77
  scratch="$(mktemp -d)"
  trap 'rm -rf "$scratch"' EXIT
  "$examples/make_examples.py" "$scratch" "--kaldex=$kaldex" > /dev/null
  examples="$scratch"
fi
tab=$'\t'

# verb | file | reading options | a line the output must hold
cases=(
  "channels|vibration.h5||vibration.h5${tab}accelerometers/drive_end${tab}40000${tab}float32${tab}20000.0${tab}"
  "channels|vibration.h5||vibration.h5${tab}accelerometers/axial${tab}40000${tab}float32${tab}20000.0${tab}"
  "channels|ecg.csv||ecg.csv${tab}lead_II_mV${tab}5000${tab}float64${tab}500.0${tab}"
  "channels|chirp.sig|--fs 16000|chirp.sig${tab}signal${tab}32000${tab}int16${tab}16000.0${tab}-22936.0${tab}22936.0${tab}"
  "channels|sensors.mat||sensors.mat${tab}rig.temperature_C${tab}6000${tab}float64${tab}10.0${tab}"
  "channels|machine_log.parquet||machine_log.parquet${tab}motor_current_A${tab}3000${tab}float64${tab}100.0${tab}"
  "channels|machine_log.parquet||machine_log.parquet${tab}spindle_rpm${tab}3000${tab}int32${tab}100.0${tab}0.0${tab}1500.0${tab}"
  "summary|vibration.h5||  root attrs : ['machine', 'shaft_speed_rpm']"
  "summary|vibration.h5||    - bearing/bpfo_hz: type=real, value=107.37075"
  "summary|ecg.csv||  header      : ['timestamp', 'lead_I_mV', 'lead_II_mV']"
  "summary|chirp.sig|--fs 16000|  T       : 2.0 s"
  "summary|sensors.mat||Format : v7.3"
  "summary|sensors.mat||  rig: struct with 5 field(s): {fs, humidity_pct, pressure_kPa, site, temperature_C}"
  "summary|machine_log.parquet||    - timestamp: shape=(3000,), dtype=datetime64[ns]"
  "summary|machine_log.parquet||    - state: shape=(3000,), dtype=object"
)

failed=0
for case in "${cases[@]}"; do
  IFS='|' read -r verb file options expected <<< "$case"
  # shellcheck disable=SC2086  # the options are words
  output="$("$kaldex" "$verb" $options "$examples/$file" 2>&1)" || { echo "kaldex $verb $file failed: $output"; failed=1; continue; }
  [[ $'\n'"$output" == *$'\n'"$expected"* ]] \
    || { echo "kaldex $verb $file: no line starting '$expected' in:"; echo "$output"; failed=1; }
done

# Small enough to keep in the repository.
for file in vibration.h5 ecg.csv chirp.sig sensors.mat machine_log.parquet; do
  size="$(stat -c %s "$examples/$file")"
  (( size < 2 * 1024 * 1024 )) || { echo "$file is $size bytes, over 2 MB"; failed=1; }
done
exit "$failed"
