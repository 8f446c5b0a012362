#!/bin/bash
# Runs a test program of the native build from the Windows build's tests, or skips (77) when the native
# build has not been built.
#   native-test.sh NATIVE_TEST_PROGRAM [ARGS...]
if [ ! -x "$1" ]; then
    echo "the native build is not there ($1): build the native preset first"
    exit 77
fi
exec "$@"
