# SPDX-License-Identifier: MIT
# Hardening for every build the tests run, so they run what the packages ship: the flags that
# dpkg-buildflags adds for hardening=+all, then whatever of the set below the compiler takes
# and those flags lack. A sanitizer build keeps all but _FORTIFY_SOURCE, which AddressSanitizer
# replaces with its own checks (and warns about).
option(PELLORIN_HARDENING "Build with stack protection, fortified calls, PIE and full RELRO" ON)
if(NOT PELLORIN_HARDENING)
  return()
endif()
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckPIESupported)

set(pellorin_sanitized OFF)
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  set(pellorin_sanitized ON)
endif()

# The tokens of dpkg-buildflags' answer with all hardening on that are missing with all off.
function(pellorin_dpkg_hardening out kind)
  set(${out} "" PARENT_SCOPE)
  find_program(PELLORIN_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT PELLORIN_DPKG_BUILDFLAGS)
    return()
  endif()
  foreach(mode on off)
    set(features hardening=+all)
    if(mode STREQUAL off)
      set(features hardening=-all)
    endif()
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${features}
              ${PELLORIN_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags_${mode} OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
      RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      return()
    endif()
    separate_arguments(flags_${mode} UNIX_COMMAND "${flags_${mode}}")
  endforeach()
  list(REMOVE_ITEM flags_on ${flags_off})
  set(${out} "${flags_on}" PARENT_SCOPE)
endfunction()

pellorin_dpkg_hardening(pellorin_compile_flags CXXFLAGS)
pellorin_dpkg_hardening(pellorin_preprocessor_flags CPPFLAGS)
pellorin_dpkg_hardening(pellorin_link_flags LDFLAGS)
list(FILTER pellorin_preprocessor_flags EXCLUDE REGEX "_FORTIFY_SOURCE")

# Flags the compiler takes that dpkg-buildflags may not give on this release.
foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "PELLORIN_HAS${flag}" var)
  check_cxx_compiler_flag(${flag} ${var})
  if(${var} AND NOT flag IN_LIST pellorin_compile_flags)
    list(APPEND pellorin_compile_flags ${flag})
  endif()
endforeach()

# Level 3 fortifies calls whose buffer sizes are known only at run time; level 2 where the
# compiler or C library cannot. Any level set before (a distribution's default, CXXFLAGS) is
# undefined first, so the level is the same everywhere. Fortified calls need optimisation.
if(NOT pellorin_sanitized)
  set(CMAKE_REQUIRED_FLAGS "-O2 -Werror")
  check_cxx_source_compiles(
    "#if !__has_builtin(__builtin_dynamic_object_size)
     #error no dynamic object size
     #endif
     #include <cstring>
     int main() { return 0; }"
    PELLORIN_HAS_DYNAMIC_OBJECT_SIZE)
  unset(CMAKE_REQUIRED_FLAGS)
  set(level 2)
  if(PELLORIN_HAS_DYNAMIC_OBJECT_SIZE)
    set(level 3)
  endif()
  list(APPEND pellorin_preprocessor_flags "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>"
       "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=${level}>")
endif()

foreach(flag -Wl,-z,relro -Wl,-z,now)
  if(NOT flag IN_LIST pellorin_link_flags)
    list(APPEND pellorin_link_flags ${flag})
  endif()
endforeach()

add_compile_options(${pellorin_compile_flags} ${pellorin_preprocessor_flags})
add_link_options(${pellorin_link_flags})

# Position-independent executables too, not only the libraries that the module links.
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
