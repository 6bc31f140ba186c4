# Run by `cmake --install`: the desktop file beside the program, naming the
# installed program and its icon by their full paths, so that a copy of the
# file in ~/.local/share/applications starts this installation.
set(_folder "${CMAKE_INSTALL_PREFIX}")
set(_exec "${_folder}/kestrune")
# A program path that needs it is quoted as one argument.
if(_exec MATCHES "[^A-Za-z0-9/._+-]")
  string(REPLACE "\\" "\\\\" _exec "${_exec}")
  string(REPLACE "\"" "\\\"" _exec "${_exec}")
  string(REPLACE "`" "\\`" _exec "${_exec}")
  string(REPLACE "$" "\\$" _exec "${_exec}")
  set(_exec "\"${_exec}\"")
endif()
string(REPLACE "%" "%%" _exec "${_exec}")
# Every value then has its backslashes doubled.
string(REPLACE "\\" "\\\\" _exec "${_exec}")
set(_icon "${_folder}/share/icons/hicolor/256x256/apps/kestrune.png")
string(REPLACE "\\" "\\\\" _icon "${_icon}")

file(READ "${KESTRUNE_DESKTOP_SOURCE}" _text)
string(REGEX REPLACE "\nExec=[^\n]*" "\nExec=${_exec} %f" _text "${_text}")
string(REGEX REPLACE "\nTryExec=[^\n]*\n" "\n" _text "${_text}")
string(REGEX REPLACE "\nIcon=[^\n]*" "\nIcon=${_icon}" _text "${_text}")
file(WRITE "${KESTRUNE_DESKTOP_STAGE}/kestrune.desktop" "${_text}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}" TYPE FILE FILES "${KESTRUNE_DESKTOP_STAGE}/kestrune.desktop")
