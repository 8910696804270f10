# Debian packages, built by cpack (./scripts/package): one per install component.
#   cvr30convert: the converter, its manual page and bash completion; needs no Qt.
#   cvr30conv:    the window, its manual page, desktop entry, icons and software-centre entry.
# Both carry the licence as a Debian copyright file and the changelog in share/deb/.
set(cvr30_packages cvr30convert)
if(CVR30_GUI)
    list(APPEND cvr30_packages cvr30conv)
endif()

set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/share/deb/changelog > ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/share/deb/changelog
    VERBATIM)
add_custom_target(cvr30_changelog ALL DEPENDS ${changelog})
foreach(package ${cvr30_packages})
    install(FILES ${PROJECT_SOURCE_DIR}/share/deb/copyright ${changelog}
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${package})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME cvr30conv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The cvr30conv authors")
set(CPACK_PACKAGE_CONTACT "The cvr30conv authors <cvr30conv@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${cvr30_packages})

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # NAME_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SOURCE cvr30conv)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the libraries' packages, found by dpkg-shlibdeps
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CVR30CONVERT_PACKAGE_NAME cvr30convert)
set(CPACK_DEBIAN_CVR30CONVERT_PACKAGE_RECOMMENDS tftp-hpa)  # for --fetch
set(CPACK_COMPONENT_CVR30CONVERT_DESCRIPTION
    "convert a CVR30 configuration file into CVR50 import files
cvr30convert reads the configuration text file of a CVR30 fax device
(cfgtxtfile), from disk or fetched from the device over TFTP, and writes its
phonebook as the three import files of a CVR50 device: the users, the inbound
routes and the administrator accounts that must be keyed in by hand.
.
This package holds the command-line converter alone; it needs no window
system.")

set(CPACK_DEBIAN_CVR30CONV_PACKAGE_NAME cvr30conv)
set(CPACK_DEBIAN_CVR30CONV_PACKAGE_DEPENDS "cvr30convert (= ${PROJECT_VERSION})")
# tftp-hpa for File, Connect; xdg-utils (xdg-open) for File, Open folder
set(CPACK_DEBIAN_CVR30CONV_PACKAGE_RECOMMENDS "tftp-hpa, xdg-utils")
set(CPACK_COMPONENT_CVR30CONV_DESCRIPTION
    "window for converting CVR30 configuration files into CVR50 import files
cvr30conv is the desktop window of the CVR30 converter: it converts a
configuration file picked on disk, or fetches it from the device over TFTP
first, shows every phonebook line as it is read (passwords masked) and writes
the three CVR50 import files into the folder it was started from.")

include(CPack)
