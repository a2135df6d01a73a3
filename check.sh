#!/usr/bin/env bash
# Builds tarnel and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

cmake --workflow --preset release
