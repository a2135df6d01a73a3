#!/usr/bin/env bash
# Installs the Debian packages that building or testing tarnel needs and this
# machine lacks. It asks no question, so it runs without a terminal too; when
# nothing is missing it installs nothing and asks no package registry.
#   scripts/prerequisites.sh build   to build tarnel and run it
#   scripts/prerequisites.sh test    to build it and run every test (./check.sh)
# This is the one list of the packages; the README and CI use it.
set -euo pipefail

build=(g++ cmake ninja-build libsqlite3-dev libgtest-dev)
# The full test run: the fuzzer (clang, libclang-rt-14-dev), clang-tidy, the
# format check, the system-call trace test, and the benchmark's yardstick.
test=(clang libclang-rt-14-dev clang-tidy clang-format strace sqlite3)

case ${1:-} in
  build) wanted=("${build[@]}") ;;
  test) wanted=("${build[@]}" "${test[@]}") ;;
  *)
    echo "usage: $0 build|test" >&2
    exit 2
    ;;
esac

if ! command -v dpkg-query >/dev/null; then
  echo "prerequisites: not a Debian system, so nothing was checked or installed; tarnel needs the equivalents of: ${wanted[*]}" >&2
  exit 0
fi
missing=()
for p in "${wanted[@]}"; do
  [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) == "install ok installed" ]] || missing+=("$p")
done
((${#missing[@]})) || exit 0

# Root installs as it is; anyone else through sudo, which may ask for a
# password only where there is a terminal to answer it.
as=()
can=yes
if ((EUID != 0)); then
  if ! command -v sudo >/dev/null; then
    can=no
  elif [[ -t 0 ]]; then
    as=(sudo)
  elif sudo -n true 2>/dev/null; then
    as=(sudo -n)
  else
    can=no
  fi
fi
command -v apt-get >/dev/null || can=no
if [[ $can == no ]]; then
  echo "prerequisites: missing ${missing[*]}; as root, install them with: apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "prerequisites: installing ${missing[*]}"
"${as[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
