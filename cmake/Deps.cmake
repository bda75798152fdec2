# Every third-party library behind an imported target of our own, so layers link by name.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)

find_package(Bullet REQUIRED)
add_library(kr::bullet INTERFACE IMPORTED)
target_include_directories(kr::bullet INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(kr::bullet INTERFACE ${BULLET_LIBRARIES})

# Recast/Detour ships no CMake config and no pkg-config file.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
add_library(kr::recast INTERFACE IMPORTED)
target_include_directories(kr::recast INTERFACE ${RECAST_INCLUDE_DIR})
foreach(lib DetourTileCache DetourCrowd Detour Recast)
  find_library(RECAST_${lib}_LIBRARY ${lib} REQUIRED)
  target_link_libraries(kr::recast INTERFACE ${RECAST_${lib}_LIBRARY})
endforeach()

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
add_library(kr::sdl2 INTERFACE IMPORTED)
target_link_libraries(kr::sdl2 INTERFACE PkgConfig::SDL2)

pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
add_library(kr::epoxy INTERFACE IMPORTED)
target_link_libraries(kr::epoxy INTERFACE PkgConfig::EPOXY)

pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
add_library(kr::imgui INTERFACE IMPORTED)
target_link_libraries(kr::imgui INTERFACE PkgConfig::IMGUI)
target_include_directories(kr::imgui INTERFACE /usr/include/imgui/backends)

pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
add_library(kr::stb INTERFACE IMPORTED)
target_link_libraries(kr::stb INTERFACE PkgConfig::STB)

find_package(GTest)
find_package(benchmark)
