# The application's data: the resources folder copied beside the executable in the build tree,
# and on install the program, its resources under the data folder, a desktop entry, its icon at
# the hicolor sizes and the AppStream metadata.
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
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/org.tavrel.Tavrel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TAVREL_RESOURCES_SOURCE}/icons/icone-Tavrel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME tavrel.svg)

# The raster sizes of the icon theme, rendered from the SVG at build time.
set(TAVREL_ICON_SIZES 16 22 24 32 48 64 128 256)
set(TAVREL_ICON_PNGS)
foreach(size IN LISTS TAVREL_ICON_SIZES)
  set(png ${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}/tavrel.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:tavrel_render_svg>
            ${TAVREL_RESOURCES_SOURCE}/icons/icone-Tavrel.svg ${png} ${size} ${size}
    DEPENDS tavrel_render_svg ${TAVREL_RESOURCES_SOURCE}/icons/icone-Tavrel.svg
    COMMENT "Rendering the ${size} px icon")
  list(APPEND TAVREL_ICON_PNGS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(tavrel_icon_sizes ALL DEPENDS ${TAVREL_ICON_PNGS})
