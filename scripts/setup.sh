#!/usr/bin/env bash
# Installs every Debian package Tamberwhisk needs to build, test and run.
# Idempotent: installs only what is missing, so a second run does nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev libplist-dev rapidjson-dev liburiparser-dev uuid-dev
  libjavascriptcoregtk-4.1-dev libgumbo-dev libsqlite3-dev
  libcurl4-openssl-dev libcpp-httplib-dev libre2-dev
  libcairo2-dev libpng-dev libturbojpeg0-dev libsndfile1-dev openssl
  libgif-dev
  libicu-dev
  libavformat-dev libavcodec-dev libavutil-dev
  libwebkit2gtk-4.1-dev xvfb xauth fonts-dejavu-core
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if ((EUID != 0)); then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
