# Installation and packages: a .deb for Linux, a .zip for Windows.
include(GNUInstallDirs)
set(POINTREC_MAINTAINER "pointrec developers <pointrec-developers@example.org>"
    CACHE STRING "Maintainer named in the Debian package")
set(programs pointrec ${POINTREC_COMPANIONS})
# Everything that install takes from the build, so that building this one
# target (scripts/run does) is enough for cmake --install.
add_custom_target(pointrec_installable)
add_dependencies(pointrec_installable ${programs})
if(POINTREC_PLATFORM STREQUAL "win32")
    install(TARGETS ${programs} RUNTIME DESTINATION .)
    # Texts for Notepad, with CR LF line ends.
    set(windows_texts ${CMAKE_CURRENT_BINARY_DIR}/windows-texts)
    configure_file(packaging/README-windows.txt ${windows_texts}/README.txt @ONLY NEWLINE_STYLE CRLF)
    configure_file(LICENSE ${windows_texts}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${windows_texts}/README.txt ${windows_texts}/LICENSE.txt DESTINATION .)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME windows-x86_64)
else()
    install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Debian keeps manual pages and changelogs compressed, without a time stamp
    # in the header so that two builds give the same bytes.
    set(manual_pages "")
    foreach(program ${programs})
        list(APPEND manual_pages docs/${program}.1)
    endforeach()
    foreach(source ${manual_pages} docs/changelog)
        get_filename_component(name ${source} NAME)
        set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
        add_custom_command(OUTPUT ${compressed}
            COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/${source} > ${compressed}
            DEPENDS ${PROJECT_SOURCE_DIR}/${source})
        if(source IN_LIST manual_pages)
            install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
        else()
            install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_DOCDIR})
        endif()
        list(APPEND compressed_documents ${compressed})
    endforeach()
    add_custom_target(pointrec_compressed_documents ALL DEPENDS ${compressed_documents})
    add_dependencies(pointrec_installable pointrec_compressed_documents)
    install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
    # What the README links to, where its links lead from the installed copy.
    install(FILES docs/transfers.md docs/testing.md docs/windows.md docs/speed-history.md ${manual_pages}
            DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
    install(FILES DEVELOPERS.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
    install(FILES bench/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/bench)
    configure_file(packaging/README-windows.txt ${CMAKE_CURRENT_BINARY_DIR}/packaging/README-windows.txt @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/README-windows.txt DESTINATION ${CMAKE_INSTALL_DOCDIR}/packaging)
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${POINTREC_MAINTAINER}")
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    # The dependencies, with the least versions the binaries' symbols need,
    # worked out by dpkg-shlibdeps (dpkg-dev).
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
endif()
# The packaged programs without their symbols and debug sections: the
# mingw-w64 companions link the toolchain's C runtime (its start-up objects
# and libmingwex), which brings nine debug sections, most of each .exe. The
# strip is the toolchain's own (CMAKE_STRIP, found beside the compiler).
set(CPACK_STRIP_FILES ON)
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
