#!/bin/sh
# Checks that a library exports exactly the entry points of an in-process server.
# Usage: check_exports.sh <library>
set -eu
expected="DllCanUnloadNow
DllGetClassObject
DllRegisterServer
DllUnregisterServer"
actual=$(nm -D --defined-only "$1" | awk '{print $3}' | sort)
if [ "$actual" != "$expected" ]; then
    echo "exported symbols differ; expected:"
    echo "$expected"
    echo "got:"
    echo "$actual"
    exit 1
fi
