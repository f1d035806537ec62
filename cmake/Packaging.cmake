# SPDX-License-Identifier: MIT
# Installation layout beyond the programs (udev rule, desktop entry, AppStream metadata, icons,
# manual pages, documents). debian/ splits the installed tree into the three Debian packages.
include(GNUInstallDirs)

set(PELLORIN_RELEASE_DATE "2026-12-18")
set(PELLORIN_APPSTREAM_ID "com.vantrel.pellorin" CACHE STRING "AppStream component ID")
set(PELLORIN_SCREENSHOT_URL "https://example.org/pellorin/screenshots"
    CACHE STRING "Web folder of the wizard's screenshots, for the AppStream metadata")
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

configure_file(${pellorin_pkg_src}/70-pellorin.rules.in ${pellorin_pkg_out}/70-pellorin.rules
               @ONLY)
# AppStream metadata, one component per package: the wizard's desktop application and the
# terminal run's console application.
configure_file(${pellorin_pkg_src}/pellorin.metainfo.xml.in
               ${pellorin_pkg_out}/${PELLORIN_APPSTREAM_ID}.metainfo.xml @ONLY)
configure_file(${pellorin_pkg_src}/pellorin-cli.metainfo.xml.in
               ${pellorin_pkg_out}/${PELLORIN_APPSTREAM_ID}.cli.metainfo.xml @ONLY)
foreach(page pellorin pellorin-sim)
  configure_file(${pellorin_pkg_src}/man/${page}.1.in ${pellorin_pkg_out}/man/${page}.1 @ONLY)
endforeach()

# Manual pages go out compressed, reproducibly (no name, no time stamp).
find_program(PELLORIN_GZIP gzip REQUIRED)
set(pellorin_generated)
foreach(file man/pellorin.1 man/pellorin-sim.1)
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

# The installed README: its links to files installed beside it point there, the others become
# plain text (images go), so none of them leads nowhere.
add_custom_command(
  OUTPUT ${pellorin_pkg_out}/README.md
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/README.md
          -DOUTPUT=${pellorin_pkg_out}/README.md -P ${PROJECT_SOURCE_DIR}/cmake/InstalledReadme.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/InstalledReadme.cmake
  COMMENT "Writing the installed README")
list(APPEND pellorin_generated ${pellorin_pkg_out}/README.md)
add_custom_target(pellorin_packaging_files ALL DEPENDS ${pellorin_generated})

# What the packaging tests check an installed tree against.
file(WRITE ${pellorin_pkg_out}/layout.sh
     "PELLORIN_USB_VENDOR_ID='${PELLORIN_USB_VENDOR_ID}'\n"
     "PELLORIN_USB_PRODUCT_ID='${PELLORIN_USB_PRODUCT_ID}'\n"
     "PELLORIN_APPSTREAM_ID='${PELLORIN_APPSTREAM_ID}'\n"
     "PELLORIN_ICON_SIZES='${PELLORIN_ICON_SIZES}'\n"
     "PELLORIN_WIZARD_MODULE_DIR='${PELLORIN_WIZARD_MODULE_DIR}'\n"
     "PELLORIN_SOURCE_DIR='${PROJECT_SOURCE_DIR}'\n"
     "PELLORIN_VERSION='${PROJECT_VERSION}'\n")

# Three packages: the terminal run (pellorin), which a headless host installs alone; the
# wizard (pellorin-wizard) with the GUI stack; the simulated reader (pellorin-sim).
install(FILES ${pellorin_pkg_out}/70-pellorin.rules DESTINATION ${PELLORIN_UDEV_RULES_DIR}
        COMPONENT cli)
# The station's systemd unit, one instance per package file.
install(FILES ${pellorin_pkg_src}/systemd/pellorin-station@.service
        DESTINATION lib/systemd/system COMPONENT cli)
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
# Documents of the terminal run (the installed README links to them) and the wizard's screenshots.
file(GLOB pellorin_docs ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.json)
install(FILES ${pellorin_pkg_out}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${pellorin_docs}
        DESTINATION ${pellorin_doc_dir} COMPONENT cli)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${pellorin_doc_dir}/examples
        COMPONENT cli)
install(FILES ${pellorin_pkg_out}/${PELLORIN_APPSTREAM_ID}.cli.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo COMPONENT cli)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/screenshots DESTINATION ${pellorin_doc_root}/pellorin-wizard
        COMPONENT wizard OPTIONAL FILES_MATCHING PATTERN "*.png")
install(FILES ${pellorin_pkg_src}/pellorin.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications COMPONENT wizard)
install(FILES ${pellorin_pkg_out}/${PELLORIN_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo COMPONENT wizard)
install(FILES ${pellorin_icon_svg}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps COMPONENT wizard)
