#!/bin/sh
# Checks that a library exports exactly the entry points of an in-process
# server, and that the tests' device port site is not built into it.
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
if nm -C "$1" | grep -q DevicePortSite || grep -q -a 2E583EE6-77FE-454A-A703-4177160DE7E1 "$1"; then
    echo "the tests' device port site is built into $1"
    exit 1
fi
