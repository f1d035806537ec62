# SPDX-License-Identifier: MIT
# The window title is built from the program's version as four one-digit numbers ("0, 0, 4, 8"
# gives the tag 0048); any other form leaves the title empty. The build refuses such a version.
# Also runs as a script: cmake -DPELLORIN_VERSION_TO_CHECK=0.0.4.8 -P CheckVersion.cmake
function(pellorin_check_version version)
  if(NOT version MATCHES "^[0-9]\\.[0-9]\\.[0-9]\\.[0-9]$")
    message(FATAL_ERROR
      "Project version ${version} cannot be used: the window title needs exactly four parts of "
      "one digit each (0 to 9), such as 0.0.4.8. A part of two digits or more, or a missing "
      "part, would leave the title empty.")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED PELLORIN_VERSION_TO_CHECK)
  pellorin_check_version("${PELLORIN_VERSION_TO_CHECK}")
endif()
