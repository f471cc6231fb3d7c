# The Qt application: tavrel_app (a library, so tests link it) and the tavrel executable.
set(CMAKE_AUTOMOC ON)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Svg SvgWidgets Quick QuickWidgets Qml Test PrintSupport)
find_package(QCustomPlotQt6 REQUIRED)

file(GLOB_RECURSE TAVREL_APP_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/app/*.h
  ${CMAKE_CURRENT_SOURCE_DIR}/src/shell/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/shell/*.h
  ${CMAKE_CURRENT_SOURCE_DIR}/src/config/host_config.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/config/color_chips.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/config/*_dialog.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/config/*_dialog.h
  ${CMAKE_CURRENT_SOURCE_DIR}/src/plots/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/plots/*.h)

# The Qt-free plot code is its own library (tavrel/CMakeLists.txt).
list(FILTER TAVREL_APP_SOURCES EXCLUDE REGEX "/src/plots/(samples|segment)/")
add_library(tavrel_app STATIC ${TAVREL_APP_SOURCES})
# The theme's style-sheet template, compiled in.
qt_add_resources(tavrel_app "tavrel_theme" PREFIX "/theme" BASE ${CMAKE_CURRENT_SOURCE_DIR}/resources/theme
                 FILES ${CMAKE_CURRENT_SOURCE_DIR}/resources/theme/app.qss)
tavrel_sources_visible(tavrel_app)
target_link_libraries(tavrel_app
  PUBLIC signals tavrel_config tavrel_plot_model dsp Qt6::Widgets Qt6::Gui Qt6::Svg Qt6::SvgWidgets Qt6::Quick
         Qt6::QuickWidgets Qt6::Qml
  PRIVATE tavrel_warnings QCustomPlotQt6::QCustomPlotQt6)

add_executable(tavrel ${CMAKE_CURRENT_SOURCE_DIR}/src/main.cpp)
target_link_libraries(tavrel PRIVATE tavrel_app tavrel_warnings)
tavrel_sources_visible(tavrel)
include(TavrelResources)
add_subdirectory(${PROJECT_SOURCE_DIR}/tools ${CMAKE_BINARY_DIR}/tools)

if(TAVREL_BUILD_TESTS)
  file(GLOB TAVREL_GUI_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui_*.cpp)
  add_executable(tavrel_gui_tests ${TAVREL_GUI_TEST_SOURCES})
  target_link_libraries(tavrel_gui_tests PRIVATE tavrel_app tavrel_warnings Qt6::Test GTest::gtest GTest::gmock)
  target_include_directories(tavrel_gui_tests PRIVATE ${PROJECT_SOURCE_DIR}/kaldex/tests)
  tavrel_sources_visible(tavrel_gui_tests)
  add_dependencies(tavrel_gui_tests tavrel_resources)
  target_compile_definitions(tavrel_gui_tests PRIVATE TAVREL_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(tavrel_gui_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  add_test(NAME tavrel.installed_tree
           COMMAND ${PROJECT_SOURCE_DIR}/tests/scripts/installed_tree.sh ${CMAKE_BINARY_DIR})
endif()

if(TAVREL_BUILD_BENCHMARKS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/bench/plots_tf ${CMAKE_BINARY_DIR}/bench/plots_tf)
endif()
