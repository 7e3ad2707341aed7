# Installation and packages: a .deb for Linux, a .zip holding pointrec.exe for Windows.
include(GNUInstallDirs)
set(POINTREC_MAINTAINER "pointrec developers <pointrec-developers@example.org>"
    CACHE STRING "Maintainer named in the Debian package")
if(POINTREC_PLATFORM STREQUAL "win32")
    install(TARGETS pointrec RUNTIME DESTINATION .)
    install(FILES README.md DESTINATION .)
    install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME windows-x86_64)
else()
    install(TARGETS pointrec pointrec-dump pointrec-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Debian keeps manual pages and changelogs compressed, without a time stamp
    # in the header so that two builds give the same bytes.
    foreach(source docs/pointrec.1 docs/pointrec-dump.1 docs/pointrec-check.1 docs/changelog)
        get_filename_component(name ${source} NAME)
        set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
        add_custom_command(OUTPUT ${compressed}
            COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/${source} > ${compressed}
            DEPENDS ${PROJECT_SOURCE_DIR}/${source})
        list(APPEND compressed_documents ${compressed})
    endforeach()
    add_custom_target(pointrec_compressed_documents ALL DEPENDS ${compressed_documents})
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pointrec.1.gz ${CMAKE_CURRENT_BINARY_DIR}/pointrec-dump.1.gz
        ${CMAKE_CURRENT_BINARY_DIR}/pointrec-check.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${POINTREC_MAINTAINER}")
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_PACKAGE_NAME pointrec)
set(CPACK_PACKAGE_CONTACT "${POINTREC_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The extended description, in lines short enough for the package tools.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "pointrec is a filter: it reads text lines on standard input, each holding"
    "two decimal numbers and a label, and writes one binary point record per"
    "line to standard output, with a banner and a summary on standard error."
    "It is exact about every byte it writes and reports a full disk or a closed"
    "stream instead of passing it for success. pointrec-dump prints a record"
    "stream as text; pointrec-check says why a line makes no record.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)
