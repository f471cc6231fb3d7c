# The application's data: the resources folder copied beside the executable in the build tree,
# and on install the program, its resources under the data folder, a desktop entry and its icon.
include(GNUInstallDirs)

set(TAVREL_RESOURCES_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/resources)
set(TAVREL_RESOURCES_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/tavrel/resources)

# The program finds the installed folder relative to its own.
file(RELATIVE_PATH TAVREL_INSTALLED_RESOURCES
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${TAVREL_RESOURCES_INSTALL_DIR})
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/src/shell/resource_folders.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS TAVREL_INSTALLED_RESOURCES="${TAVREL_INSTALLED_RESOURCES}")

file(GLOB_RECURSE TAVREL_RESOURCE_FILES CONFIGURE_DEPENDS ${TAVREL_RESOURCES_SOURCE}/*)
set(TAVREL_RESOURCES_STAMP ${CMAKE_CURRENT_BINARY_DIR}/resources.stamp)
add_custom_command(OUTPUT ${TAVREL_RESOURCES_STAMP}
  COMMAND ${CMAKE_COMMAND} -E remove_directory $<TARGET_FILE_DIR:tavrel>/resources
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${TAVREL_RESOURCES_SOURCE} $<TARGET_FILE_DIR:tavrel>/resources
  COMMAND ${CMAKE_COMMAND} -E touch ${TAVREL_RESOURCES_STAMP}
  DEPENDS ${TAVREL_RESOURCE_FILES}
  COMMENT "Copying the resources folder beside the executable")
add_custom_target(tavrel_resources ALL DEPENDS ${TAVREL_RESOURCES_STAMP})
add_dependencies(tavrel tavrel_resources)

install(TARGETS tavrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${TAVREL_RESOURCES_SOURCE}/ DESTINATION ${TAVREL_RESOURCES_INSTALL_DIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/tavrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TAVREL_RESOURCES_SOURCE}/icons/icone-Tavrel.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME tavrel.png)
install(FILES ${TAVREL_RESOURCES_SOURCE}/icons/icone-Tavrel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME tavrel.svg)
