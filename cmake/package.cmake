# The Debian package: `cmake --build build --target package` makes
# build/mobilesetuptool_VERSION_ARCH.deb with the three programs, the desktop entry and icon,
# the protocol settings as the conffile /etc/mobilesetuptool/protocol.conf, a udev rule that
# gives the lp group the USB printers the program talks to, a man page for each program made
# from its --help, and bash completion for mst.
#
# The package installs the protocol settings in /etc only: the programs look for them beside
# their bin/ folder first (share/mobilesetuptool/protocol.conf, where `cmake --install`
# to a prefix of one's own puts them), and a copy there would hide the administrator's
# changes to /etc. So the copy beside the programs is its own install component, left out of
# the package.

set(MST_PACKAGE_MAINTAINER "MobileSetupTool maintainers <maintainers@mobilesetuptool.example>"
    CACHE STRING "The Maintainer field of the Debian package")

# The file the system administrator edits.
install(FILES ${MST_PROTOCOL_SETTINGS_SRC} DESTINATION /etc/mobilesetuptool COMPONENT system)

# USB printers for the lp group.
install(FILES ${PROJECT_SOURCE_DIR}/data/package/60-mobilesetuptool.rules DESTINATION /lib/udev/rules.d
        COMPONENT system)

install(FILES ${PROJECT_SOURCE_DIR}/data/package/mst.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME mst COMPONENT system)

# Debian's documentation files: the copyright and a changelog, compressed as policy wants.
string(TIMESTAMP MST_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/data/package/changelog.in ${PROJECT_BINARY_DIR}/package/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/package/changelog.gz
                   COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/package/changelog
                   DEPENDS ${PROJECT_BINARY_DIR}/package/changelog
                   COMMENT "Compressing the package changelog")
set(mst_package_outputs ${PROJECT_BINARY_DIR}/package/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/data/package/copyright ${PROJECT_BINARY_DIR}/package/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mobilesetuptool COMPONENT system)

# A man page for each program, from its --help and --version (help2man, Debian package
# help2man). In English whatever the locale of the build.
find_program(MST_HELP2MAN help2man)
if(MST_HELP2MAN)
  set(mst_man_description_mst "configure mobile label and receipt printers from the command line")
  set(mst_man_description_mst-sim "the virtual printer: the far side of every MobileSetupTool protocol")
  set(mst_man_description_mobilesetuptool "configure mobile label and receipt printers")
  foreach(program mst mst-sim mobilesetuptool)
    if(NOT TARGET ${program})
      continue()
    endif()
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C LANG=C LANGUAGE= ${MST_HELP2MAN} --no-info --section=1
              "--name=${mst_man_description_${program}}" --output=${page} $<TARGET_FILE:${program}>
      COMMAND gzip -9nf ${page}
      DEPENDS ${program}
      COMMENT "Making the man page of ${program}")
    list(APPEND mst_package_outputs ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT system)
  endforeach()
else()
  message(WARNING "help2man not found: the package is made without man pages (scripts/setup.sh installs it)")
endif()
add_custom_target(package_files ALL DEPENDS ${mst_package_outputs})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mobilesetuptool)
set(CPACK_PACKAGE_VENDOR "MobileSetupTool")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MST_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configure mobile label and receipt printers")
set(CPACK_PACKAGE_DESCRIPTION
    "MobileSetupTool reads and changes the settings of mobile label and receipt\n"
    "printers over a serial port, USB or Wi-Fi: the command language, serial line,\n"
    "Bluetooth identity, power save, code page, density, media sensing, advanced\n"
    "options and TrueType fonts, and the printer's Wi-Fi module. It finds printers\n"
    "and network modules on the local network and configures them remotely.\n"
    "The package holds the desktop application mobilesetuptool, the command line\n"
    "mst and the virtual printer mst-sim.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MST_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time (platform/cups_library.cpp), so not among the libraries the programs
# are linked with, which the dependencies above are found from.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcups2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-nanum | fonts-noto-cjk, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/data/package/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_STRIP_FILES ON)
# Everything but the copy of the settings beside the programs, in one package.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified system)
include(CPack)
