#!/usr/bin/env bash
# Runs a Windows program under Wine as the tests need it: in a prefix of
# its own inside the build tree, with the ANSI code page 932, on an Xvfb
# display of its own in a Wine virtual desktop of the screen's size
# (VIEWER_SCREEN, 1280x1024x24 unless set; VIEWER_KEEP_DISPLAY=1 uses
# $DISPLAY instead, with ordinary windows), with Wine's crash dialog and
# its Gecko and Mono installers silenced, and with the Marlett font that
# draws the caption buttons. Every process of the prefix is ended when the
# program returns.
#
#   wine-run.sh PROGRAM.exe [ARGS...]
# Environment: WINE_LOADER (wine, or /usr/lib/wine/wine64), WINEPREFIX.
set -u

# Every process of the run starts with the kernel's address randomization
# off, as dumpdiff's Wine tests do (tests/dumpdiff_wine/wine_console.py
# says why): now and then a 64-bit process's heap lands where Wine maps the
# shared user data, and Wine exits with 1 before the program runs. The
# setting is inherited by Xvfb, the wineserver and every program Wine starts.
if [ -z "${WINE_RUN_NO_RANDOMIZATION:-}" ]; then
  export WINE_RUN_NO_RANDOMIZATION=1
  exec setarch -R bash "$0" "$@"
fi

: "${WINE_LOADER:=wine}"
: "${WINEPREFIX:?WINEPREFIX must name the prefix directory}"
export WINEPREFIX
export LC_ALL="${VIEWER_LOCALE:-ja_JP.UTF-8}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="

xvfb_pid=
display_file=
cleanup() {
  wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1
  [ -n "$display_file" ] && rm -f "$display_file"
}
trap cleanup EXIT

# The X server picks its display number itself (-displayfd) and writes it
# once it accepts connections: two runs that start together cannot end up
# on one display, where each would take the other's keyboard focus.
if [ -z "${VIEWER_KEEP_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
  unset DISPLAY
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${VIEWER_SCREEN:-1280x1024x24}" -nolisten tcp \
    3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 400); do
    [ -s "$display_file" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  n=$(tr -dc 0-9 <"$display_file")
  [ -n "$n" ] || { echo "wine-run: no Xvfb display could be started" >&2; exit 1; }
  export DISPLAY=":$n"
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  "$WINE_LOADER" wineboot -i >/dev/null 2>&1
  "$WINE_LOADER" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wineserver -w
fi

# Caption buttons (minimise, maximise, close) are glyphs of the Marlett
# font; a prefix without it draws them as the letters 0, 1 and r. Wine does
# not find Debian's copy (fonts-wine) by itself, so the prefix gets its own,
# also a prefix made before the font was installed.
marlett=/usr/share/wine/fonts/marlett.ttf
fonts="$WINEPREFIX/drive_c/windows/Fonts"
if [ ! -f "$fonts/marlett.ttf" ]; then
  if [ -f "$marlett" ] && mkdir -p "$fonts"; then
    cp "$marlett" "$fonts/marlett.ttf"
  else
    echo "wine-run: $marlett is missing (package fonts-wine): caption buttons show as letters" >&2
  fi
fi

# With no window manager, Wine waits two seconds for the manager's answer
# every time it hides a window that it handed to one (a dialog that ends,
# a message box that closes). Windows that Wine keeps to itself look the
# same and go at once.
managed=$(awk '/^\[/ { inside = ($1 == "[Software\\\\Wine\\\\X11") && ($2 ~ /^Driver\]/) }
                inside && /^"Managed"=/ { print }' "$WINEPREFIX/user.reg" 2>/dev/null)
if [ "$managed" != '"Managed"="N"' ]; then
  "$WINE_LOADER" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  wineserver -w
fi

# On the display of its own, every window of the prefix lives in one Wine
# virtual desktop as large as the screen. Without one (and with no window
# manager), X's keyboard focus and Wine's foreground window are two states
# that only Wine's own XSetInputFocus calls keep in step, and they often
# differ: X's focus stays on the root window after a focused window is
# hidden, and a SetForegroundWindow from another process does not move it.
# Whenever a program's thread gets round to a FocusOut of the foreground
# window while X's focus is on no window of that process, winex11 sends the
# window WM_CANCELMODE (an open menu ends) and makes the desktop the
# foreground window: input sent a moment earlier to a window that was the
# foreground then goes to the desktop. In a virtual desktop winex11 leaves
# the foreground alone on X's focus events and Wine alone decides focus.
# On a display that is kept ($DISPLAY, a user's, with its window manager)
# the windows stay ordinary ones.
reg_value() {  # reg_value KEY NAME: the line "NAME"=... of HKCU\KEY in user.reg
  awk -v key="[$1]" -v name="\"$2\"=" '
    /^\[/ { inside = (tolower($1) == tolower(key)) }
    inside && index($0, name) == 1 { print }' "$WINEPREFIX/user.reg" 2>/dev/null
}
desktop=$(reg_value 'Software\\\\Wine\\\\Explorer' Desktop)
if [ -n "$xvfb_pid" ]; then
  desktop_size=${VIEWER_SCREEN:-1280x1024x24}
  desktop_size=${desktop_size%x*}
  if [ "$desktop" != '"Desktop"="Default"' ] ||
     [ "$(reg_value 'Software\\\\Wine\\\\Explorer\\\\Desktops' Default)" != "\"Default\"=\"$desktop_size\"" ]; then
    "$WINE_LOADER" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >/dev/null 2>&1
    "$WINE_LOADER" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d "$desktop_size" /f >/dev/null 2>&1
    wineserver -w
  fi
elif [ -n "$desktop" ]; then
  "$WINE_LOADER" reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f >/dev/null 2>&1
  wineserver -w
fi

"$WINE_LOADER" "$@"
