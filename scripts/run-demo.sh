#!/bin/bash
# `make run`: the demo app against a local mediation service. Starts
# `tamberwhisk serve-ads` on 127.0.0.1:8642 (the demo bundle's
# MedleyServiceURL) in the background with demo/service, waits until it
# answers, runs the demo bundle with the arguments given, and stops the
# service afterwards, whatever became of the run. The exit status is the run's.
#   scripts/run-demo.sh BUILD_DIR [tamberwhisk run options...]
set -u
build=$1
shift
tamberwhisk=$build/app/tamberwhisk
port=8642
here=$(cd "$(dirname "$0")/.." && pwd)

"$tamberwhisk" serve-ads --port "$port" --config "$here/demo/service/config.json" --ads "$here/demo/service/ads" &
service=$!
trap 'kill -TERM "$service" 2>/dev/null; wait "$service" 2>/dev/null' EXIT

# A service that cannot listen (the port taken) ends at once; one that listens
# accepts a connection.
answering=no
for _ in $(seq 50); do
  sleep 0.1
  kill -0 "$service" 2>/dev/null || break
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    answering=yes
    break
  fi
done
if [ "$answering" != yes ]; then
  echo "run-demo: tamberwhisk serve-ads is not answering on 127.0.0.1:$port" >&2
  exit 1
fi

"$tamberwhisk" run "$build/demo/Tamberwhisk.app" "$@"
