# Every external package the station uses, found once for all targets.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network SerialPort WebSockets
             WebEngineCore WebEngineWidgets Sql Xml Svg OpenGL Test)
find_package(Coin CONFIG REQUIRED)
find_package(PROJ CONFIG REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS thread system)
find_package(log4cplus CONFIG REQUIRED)
find_package(TBB CONFIG REQUIRED)
find_package(TIFF REQUIRED)
find_package(ODBC REQUIRED)
find_package(OpenGL REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark CONFIG)

# libgeotiff ships neither a CMake config nor a pkg-config file.
find_path(GEOTIFF_INCLUDE_DIR geotiffio.h PATH_SUFFIXES geotiff libgeotiff REQUIRED)
find_library(GEOTIFF_LIBRARY NAMES geotiff REQUIRED)
add_library(vdsx::geotiff INTERFACE IMPORTED)
target_include_directories(vdsx::geotiff INTERFACE ${GEOTIFF_INCLUDE_DIR})
target_link_libraries(vdsx::geotiff INTERFACE ${GEOTIFF_LIBRARY} TIFF::TIFF)

# GeographicLib's own find module sets no imported target; its header and library are enough.
find_path(GEOGRAPHICLIB_INCLUDE_DIR GeographicLib/Geodesic.hpp REQUIRED)
find_library(GEOGRAPHICLIB_LIBRARY NAMES GeographicLib REQUIRED)
add_library(vdsx::geographiclib INTERFACE IMPORTED)
target_include_directories(vdsx::geographiclib INTERFACE ${GEOGRAPHICLIB_INCLUDE_DIR})
target_link_libraries(vdsx::geographiclib INTERFACE ${GEOGRAPHICLIB_LIBRARY})

# The X11 window walk: libxcb's header and library (libxcb1-dev).
find_path(XCB_INCLUDE_DIR xcb/xcb.h REQUIRED)
find_library(XCB_LIBRARY NAMES xcb REQUIRED)
add_library(vdsx::xcb INTERFACE IMPORTED)
target_include_directories(vdsx::xcb INTERFACE ${XCB_INCLUDE_DIR})
target_link_libraries(vdsx::xcb INTERFACE ${XCB_LIBRARY})
