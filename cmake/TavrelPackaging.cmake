# What an install lays out besides the application's own files (cmake/TavrelResources.cmake): the
# reader process and the kaldex tool beside the program, and the Debian package that CPack builds
# from the same install.
include(GNUInstallDirs)

# The reader must lie beside the programs that start it (signals/include/signals/isolated_read.h).
install(TARGETS tavrel_reader kaldex_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# kaldex --version says the project's version; its man page is made from its help texts at
# build time.
target_compile_definitions(kaldex_cli PRIVATE KALDEX_VERSION="${PROJECT_VERSION}")
set(KALDEX_MAN_PAGE ${CMAKE_BINARY_DIR}/packaging/kaldex.1)
add_custom_command(OUTPUT ${KALDEX_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -DKALDEX=$<TARGET_FILE:kaldex_cli> -DVERSION=${PROJECT_VERSION}
          -DOUTPUT=${KALDEX_MAN_PAGE} -P ${PROJECT_SOURCE_DIR}/cmake/KaldexManPage.cmake
  DEPENDS kaldex_cli ${PROJECT_SOURCE_DIR}/cmake/KaldexManPage.cmake
  COMMENT "Writing the kaldex man page from its help")
add_custom_target(kaldex_man_page ALL DEPENDS ${KALDEX_MAN_PAGE})
install(FILES ${KALDEX_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TAVREL_BUILD_TESTS AND TAVREL_PYTHON3)
  # --version, --help, --json, -o - and the man page, from outside the tool.
  add_test(NAME kaldex.conventions
           COMMAND ${TAVREL_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/scripts/kaldex_conventions_test.py
                   $<TARGET_FILE:kaldex_cli> ${KALDEX_MAN_PAGE})
  set_tests_properties(kaldex.conventions PROPERTIES SKIP_RETURN_CODE 77)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tavrel developers")
set(CPACK_PACKAGE_CONTACT "The Tavrel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "time-domain, frequency-domain and stochastic analysis of sampled signals")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Tavrel opens HDF5, Parquet, MAT, CSV and raw signal files, shows their header summaries and\n"
    "plots their waveforms, spectra, periodograms and autocorrelations through twenty-two DFT\n"
    "windows. The kaldex tool prints the same summaries and converts and merges the file kinds.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The libraries the programs link are found by dpkg-shlibdeps; what Qt loads at run time is not,
# so the QML modules of the save cluster's format tumbler and the theme's fallback font are
# listed (the same ones scripts/install-deps installs).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, fonts-dejavu-core")
include(CPack)

# The package as a user gets it: built, unpacked into a scratch root and started offscreen.
if(TAVREL_BUILD_TESTS AND TAVREL_BUILD_GUI)
  add_test(NAME tavrel.debian_package
           COMMAND ${PROJECT_SOURCE_DIR}/tests/scripts/installed_tree.sh --deb ${CMAKE_BINARY_DIR})
endif()
