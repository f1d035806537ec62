# SPDX-License-Identifier: MIT
# Installation layout beyond the programs (udev rule, desktop entry, AppStream metadata, icons,
# manual pages, documents) and the Debian package built from it by CPack.
include(GNUInstallDirs)

set(PELLORIN_RELEASE_DATE "2026-12-18")
set(PELLORIN_MAINTAINER "The Pellorin developers <pellorin@example.org>"
    CACHE STRING "Maintainer of the Debian package, as 'Name <address>'")
set(PELLORIN_APPSTREAM_ID "com.vantrel.pellorin" CACHE STRING "AppStream component ID")
set(PELLORIN_UDEV_RULES_DIR "lib/udev/rules.d"
    CACHE STRING "Folder of the udev rule, relative to the installation prefix")
set(PELLORIN_ICON_SIZES 16 22 24 32 48 64 128 256)

set(pellorin_pkg_src ${PROJECT_SOURCE_DIR}/packaging)
set(pellorin_pkg_out ${PROJECT_BINARY_DIR}/packaging)
set(pellorin_doc_root ${CMAKE_INSTALL_DATAROOTDIR}/doc)
set(pellorin_doc_dir ${pellorin_doc_root}/pellorin)

# A USB ID (0x-prefixed hex or decimal, as the compiler reads it) as udev writes it: four
# lower-case hex digits without 0x.
function(pellorin_udev_hex out value)
  math(EXPR number "${value}")
  if(number LESS 0 OR number GREATER 65535)
    message(FATAL_ERROR "USB ID ${value} is outside 0..0xffff")
  endif()
  math(EXPR hex "${number}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" hex "${hex}")
  string(TOLOWER "${hex}" hex)
  string(LENGTH "${hex}" length)
  while(length LESS 4)
    string(PREPEND hex "0")
    math(EXPR length "${length} + 1")
  endwhile()
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

pellorin_udev_hex(PELLORIN_UDEV_VENDOR_ID "${PELLORIN_USB_VENDOR_ID}")
pellorin_udev_hex(PELLORIN_UDEV_PRODUCT_ID "${PELLORIN_USB_PRODUCT_ID}")
string(TOUPPER "${PELLORIN_UDEV_VENDOR_ID}" PELLORIN_UDEV_VENDOR_ID_UPPER)
string(TOUPPER "${PELLORIN_UDEV_PRODUCT_ID}" PELLORIN_UDEV_PRODUCT_ID_UPPER)

# Version of the package: the project version, native (no Debian revision).
set(PELLORIN_DEB_VERSION ${PROJECT_VERSION})
execute_process(COMMAND date -u -R -d "${PELLORIN_RELEASE_DATE} 12:00:00"
                OUTPUT_VARIABLE PELLORIN_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

# The Debian copyright file carries the licence text from LICENSE, in its own layout: every
# line indented by one space, empty lines as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE pellorin_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${pellorin_license}")
set(PELLORIN_COPYRIGHT "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n+" "" pellorin_license "${pellorin_license}")
string(STRIP "${pellorin_license}" pellorin_license)
string(REPLACE "\n\n" "\n.\n" pellorin_license "${pellorin_license}")
string(REPLACE "\n" "\n " PELLORIN_LICENSE_BODY " ${pellorin_license}")

configure_file(${pellorin_pkg_src}/70-pellorin.rules.in ${pellorin_pkg_out}/70-pellorin.rules
               @ONLY)
configure_file(${pellorin_pkg_src}/pellorin.metainfo.xml.in
               ${pellorin_pkg_out}/${PELLORIN_APPSTREAM_ID}.metainfo.xml @ONLY)
configure_file(${pellorin_pkg_src}/debian/copyright.in ${pellorin_pkg_out}/copyright @ONLY)
configure_file(${pellorin_pkg_src}/debian/changelog.in ${pellorin_pkg_out}/changelog @ONLY)
foreach(page pellorin pellorin-sim)
  configure_file(${pellorin_pkg_src}/man/${page}.1.in ${pellorin_pkg_out}/man/${page}.1 @ONLY)
endforeach()

# Manual pages and the changelog go out compressed, reproducibly (no name, no time stamp).
find_program(PELLORIN_GZIP gzip REQUIRED)
set(pellorin_generated)
foreach(file man/pellorin.1 man/pellorin-sim.1 changelog)
  add_custom_command(
    OUTPUT ${pellorin_pkg_out}/${file}.gz
    COMMAND ${PELLORIN_GZIP} -9nc ${pellorin_pkg_out}/${file} > ${pellorin_pkg_out}/${file}.gz
    DEPENDS ${pellorin_pkg_out}/${file}
    COMMENT "Compressing ${file}")
  list(APPEND pellorin_generated ${pellorin_pkg_out}/${file}.gz)
endforeach()

# PNG icons rendered from the one SVG drawing.
find_program(PELLORIN_RSVG_CONVERT rsvg-convert)
set(pellorin_icon_svg ${pellorin_pkg_src}/icons/pellorin.svg)
if(PELLORIN_RSVG_CONVERT)
  foreach(size ${PELLORIN_ICON_SIZES})
    set(png ${pellorin_pkg_out}/icons/${size}x${size}/pellorin.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${pellorin_pkg_out}/icons/${size}x${size}
      COMMAND ${PELLORIN_RSVG_CONVERT} --width=${size} --height=${size} --output=${png}
              ${pellorin_icon_svg}
      DEPENDS ${pellorin_icon_svg}
      COMMENT "Rendering the ${size}x${size} icon")
    list(APPEND pellorin_generated ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
            COMPONENT wizard)
  endforeach()
else()
  message(WARNING "rsvg-convert not found (Debian package librsvg2-bin): "
                  "only the scalable icon is installed")
endif()
add_custom_target(pellorin_packaging_files ALL DEPENDS ${pellorin_generated})

# What the packaging tests check an installed tree against.
file(WRITE ${pellorin_pkg_out}/layout.sh
     "PELLORIN_USB_VENDOR_ID='${PELLORIN_USB_VENDOR_ID}'\n"
     "PELLORIN_USB_PRODUCT_ID='${PELLORIN_USB_PRODUCT_ID}'\n"
     "PELLORIN_APPSTREAM_ID='${PELLORIN_APPSTREAM_ID}'\n"
     "PELLORIN_ICON_SIZES='${PELLORIN_ICON_SIZES}'\n"
     "PELLORIN_WIZARD_MODULE_DIR='${PELLORIN_WIZARD_MODULE_DIR}'\n"
     "PELLORIN_SOURCE_DIR='${PROJECT_SOURCE_DIR}'\n")

# Three packages: the terminal run (pellorin), which a headless host installs alone; the
# wizard (pellorin-wizard) with the GUI stack; the simulated reader (pellorin-sim).
install(FILES ${pellorin_pkg_out}/70-pellorin.rules DESTINATION ${PELLORIN_UDEV_RULES_DIR}
        COMPONENT cli)
# Shell completion: bash-completion loads files by the command's name; zsh reads vendor-completions.
install(FILES ${pellorin_pkg_src}/completion/pellorin.bash
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME pellorin
        COMPONENT cli)
install(FILES ${pellorin_pkg_src}/completion/_pellorin
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions COMPONENT cli)
install(FILES ${pellorin_pkg_out}/man/pellorin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT cli)
install(FILES ${pellorin_pkg_out}/man/pellorin-sim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT sim)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/pellorin-events.schema.json
        DESTINATION ${pellorin_doc_dir} COMPONENT cli)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/screenshots DESTINATION ${pellorin_doc_dir}
        COMPONENT cli OPTIONAL FILES_MATCHING PATTERN "*.png")
install(FILES ${pellorin_pkg_src}/pellorin.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications COMPONENT wizard)
install(FILES ${pellorin_pkg_out}/${PELLORIN_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo COMPONENT wizard)
install(FILES ${pellorin_icon_svg}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps COMPONENT wizard)
install(FILES ${pellorin_pkg_src}/debian/pellorin-wizard.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME pellorin-wizard
        COMPONENT wizard)
# Every package carries its own licence and changelog, as Debian asks.
foreach(component cli wizard sim)
  set(package pellorin)
  if(NOT component STREQUAL cli)
    set(package pellorin-${component})
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${pellorin_pkg_out}/copyright
                ${pellorin_pkg_out}/changelog.gz
          DESTINATION ${pellorin_doc_root}/${package} COMPONENT ${component})
endforeach()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellorin)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli wizard sim)
set(CPACK_DEBIAN_CLI_PACKAGE_NAME pellorin)
set(CPACK_DEBIAN_WIZARD_PACKAGE_NAME pellorin-wizard)
set(CPACK_DEBIAN_SIM_PACKAGE_NAME pellorin-sim)
set(CPACK_PACKAGE_VENDOR "The Pellorin developers")
set(CPACK_PACKAGE_VERSION ${PELLORIN_DEB_VERSION})
set(CPACK_PACKAGE_CONTACT "${PELLORIN_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PELLORIN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends come from each package's own links (dpkg-shlibdeps): hidapi-hidraw, libzip and Qt 6
# core for pellorin, Qt 6 widgets and libudev for the wizard.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_CLI_PACKAGE_RECOMMENDS "udev")
set(CPACK_DEBIAN_CLI_PACKAGE_SUGGESTS "pellorin-wizard, pellorin-sim")
set(CPACK_DEBIAN_WIZARD_PACKAGE_DEPENDS "pellorin (= ${PELLORIN_DEB_VERSION})")
set(CPACK_DEBIAN_WIZARD_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-xdgdesktopportal-platformtheme")
set(CPACK_DEBIAN_WIZARD_PACKAGE_SUGGESTS "fonts-noto-cjk")
set(CPACK_DEBIAN_SIM_PACKAGE_SECTION devel)
# Each package's description begins with its own summary line. CPack would put a common summary
# (the project's description) before each of them unless that summary is left at CPack's default.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_PACKAGE_NAME} built using CMake")
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "download files into a hand-held barcode reader
Pellorin reads the identity of a hand-held barcode reader attached by USB
(HID), by an RS-232 line or by the virtual COM port of its USB connection,
checks firmware files against it, and sends one file or every file of a zip
package: firmware, rule sets, keyboard maps, images, scripts and batch files
of reader commands. It waits while the reader installs, reboots or reformats,
and reconnects.
.
This package holds the unattended command-line run, which needs no display
(JSON output, logs, shell completion), the udev rule that gives the local user
access to the reader, and the manual page. The wizard is in pellorin-wizard.")
set(CPACK_DEBIAN_WIZARD_DESCRIPTION
    "wizard for downloading files into a hand-held barcode reader
A six-page Qt wizard leads through a download into a hand-held barcode
reader: connection mode, port settings, the reader's identity, file
selection and the download with progress. The pellorin program opens it
when a display can be reached.")
set(CPACK_DEBIAN_SIM_DESCRIPTION
    "simulated hand-held barcode reader for pellorin
pellorin-sim speaks the reader's side of the wire protocol on a
pseudo-terminal, so that pellorin can be tried and tested without hardware.")
set(CPACK_DEBIAN_CLI_PACKAGE_CONTROL_EXTRA ${pellorin_pkg_src}/debian/postinst
                                           ${pellorin_pkg_src}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
