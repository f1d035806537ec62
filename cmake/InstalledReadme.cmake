# SPDX-License-Identifier: MIT
# Writes the README as installed into the terminal run's documents folder, which holds the
# documents of docs/ (flat) and examples/. A link to one of them points there; a link to any
# other file of the source tree becomes its plain text, and an image of one goes.
# Usage: cmake -DINPUT=README.md -DOUTPUT=installed/README.md -P InstalledReadme.cmake
file(READ ${INPUT} text)
# Brackets would split a CMake list wrongly: the targets are collected from a copy without them.
string(REPLACE "](" "<link>" marked "${text}")
string(REGEX REPLACE "[][]" "" marked "${marked}")
string(REGEX MATCHALL "<link>[^)]+" links "${marked}")
list(REMOVE_DUPLICATES links)
foreach(link IN LISTS links)
  string(REPLACE "<link>" "" target "${link}")
  if(target MATCHES "^[a-z]+:" OR target MATCHES "^#")
    continue()
  endif()
  string(REGEX REPLACE "([][.*+?^$()|\\\\])" "\\\\\\1" pattern "${target}")
  if(target MATCHES "^docs/[^/]+$")
    string(REGEX REPLACE "^docs/" "" installed "${target}")
    string(REPLACE "](${target})" "](${installed})" text "${text}")
  elseif(target MATCHES "^examples/")
    continue()
  else()
    string(REGEX REPLACE "!\\[[^]]*\\]\\(${pattern}\\)\n?" "" text "${text}")
    string(REGEX REPLACE "\\[([^]]*)\\]\\(${pattern}\\)" "\\1" text "${text}")
  endif()
endforeach()
file(WRITE ${OUTPUT} "${text}")
