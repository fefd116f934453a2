# Sourced by the test scripts: one Wine prefix and one persistent wineserver
# for a whole test run, so that each program start costs a warm ~0.3 s instead
# of a cold server start of several seconds.
#   wine_session_prefix  sets and exports WINEPREFIX and WINEDEBUG=-all:
#                        ROLLIMAR_WINEPREFIX when set (made there when
#                        missing, kept afterwards), otherwise a new temporary
#                        folder that wine_session_end removes.
#   wine_session_begin   makes the prefix ready (tools/wine-prefix; quick when
#                        it already is) and starts the persistent server.
#   wine_session_end     stops the server if this session started it and
#                        removes a temporary prefix. Call it from an EXIT trap.
# shellcheck shell=bash

wine_session_tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
wine_session_started_server=0
wine_session_temporary=""

wine_session_prefix() {
  export WINEDEBUG=-all
  if [[ -n ${ROLLIMAR_WINEPREFIX:-} ]]; then
    WINEPREFIX=$(realpath -m "$ROLLIMAR_WINEPREFIX")
  else
    WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/rollimar-prefix.XXXXXX")
    wine_session_temporary=$WINEPREFIX
  fi
  export WINEPREFIX
}

wine_session_begin() {
  [[ -n ${WINEPREFIX:-} ]] || wine_session_prefix
  "$wine_session_tools/wine-prefix" "$WINEPREFIX"
  # Exit code 2: a server for this prefix is already running; leave it alone.
  # Its output goes nowhere: a server holding the caller's pipe would keep a
  # reader such as ctest or tee waiting for its end.
  local rc=0
  wineserver -p </dev/null >/dev/null 2>&1 || rc=$?
  if ((rc == 0)); then
    wine_session_started_server=1
  elif ((rc != 2)); then
    echo "wine-session: wineserver -p failed ($rc)" >&2
    return 1
  fi
  # Start the prefix's own services now, detached from any pipe, rather than
  # inside the first test program.
  wine cmd /c exit </dev/null >/dev/null 2>&1
}

wine_session_end() {
  if ((wine_session_started_server)); then
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    wine_session_started_server=0
  fi
  if [[ -n $wine_session_temporary ]]; then
    rm -rf "$wine_session_temporary"
    wine_session_temporary=""
  fi
}
