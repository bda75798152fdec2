# The WebAssembly build: the same libraries as the desktop's Debian packages, compiled from their
# pinned source archives, behind the same kr:: targets the layers link.
#
# The archives come from KICKRUN_DEPS_DIR (a folder holding them, e.g. ../shared/deps);
# scripts/web-deps.sh fetches them when there is none. Every archive is checked against its
# hash before it is unpacked into the build folder.
set(KICKRUN_DEPS_DIR "$ENV{KICKRUN_DEPS_DIR}" CACHE PATH "Folder with the pinned library source archives")
if(NOT KICKRUN_DEPS_DIR)
  message(FATAL_ERROR "web build: set KICKRUN_DEPS_DIR to the folder of library archives "
                      "(scripts/web-deps.sh DIR fetches them)")
endif()
get_filename_component(KICKRUN_DEPS_DIR "${KICKRUN_DEPS_DIR}" ABSOLUTE BASE_DIR "${CMAKE_SOURCE_DIR}")

set(WEB_DEPS_SRC ${CMAKE_BINARY_DIR}/deps)

# Unpacks `archive` (checked against `sha256`) once; sets `out_var` to its top folder.
function(kr_unpack archive sha256 top out_var)
  set(dest ${WEB_DEPS_SRC}/${top})
  set(stamp ${WEB_DEPS_SRC}/${top}.stamp)
  set(path ${KICKRUN_DEPS_DIR}/${archive})
  set(done "")
  if(EXISTS ${stamp})
    file(READ ${stamp} done)
  endif()
  if(NOT done STREQUAL sha256)
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "web build: ${path} is missing (scripts/web-deps.sh fetches it)")
    endif()
    file(SHA256 ${path} actual)
    if(NOT actual STREQUAL sha256)
      message(FATAL_ERROR "web build: ${path} has SHA-256 ${actual}, expected ${sha256}")
    endif()
    file(REMOVE_RECURSE ${dest})
    file(ARCHIVE_EXTRACT INPUT ${path} DESTINATION ${WEB_DEPS_SRC})
    if(NOT IS_DIRECTORY ${dest})
      message(FATAL_ERROR "web build: ${archive} did not unpack into ${top}/")
    endif()
    file(WRITE ${stamp} ${sha256})
  endif()
  set(${out_var} ${dest} PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/WebDeps.cmake)
kr_unpack(${WEB_BULLET_ARCHIVE} ${WEB_BULLET_SHA256} bullet3-3.24 BULLET_SRC)
kr_unpack(${WEB_SDL2_ARCHIVE} ${WEB_SDL2_SHA256} SDL2-2.26.5 SDL2_SRC)
kr_unpack(${WEB_IMGUI_ARCHIVE} ${WEB_IMGUI_SHA256} imgui-1.86 IMGUI_SRC)
kr_unpack(${WEB_SQLITE_ARCHIVE} ${WEB_SQLITE_SHA256} sqlite3-3.40.1 SQLITE_SRC)
kr_unpack(${WEB_RECAST_ARCHIVE} ${WEB_RECAST_SHA256} recastnavigation-1.5.1-e75adf8 RECAST_SRC)

# Library code is not ours to warn about.
set(WEB_THIRD_PARTY_FLAGS -w)

# Bullet: its three all-in-one sources hold LinearMath, BulletCollision and BulletDynamics whole.
add_library(web_bullet STATIC ${BULLET_SRC}/src/btLinearMathAll.cpp
                              ${BULLET_SRC}/src/btBulletCollisionAll.cpp
                              ${BULLET_SRC}/src/btBulletDynamicsAll.cpp)
target_include_directories(web_bullet SYSTEM PUBLIC ${BULLET_SRC}/src)
target_compile_options(web_bullet PRIVATE ${WEB_THIRD_PARTY_FLAGS})
add_library(kr::bullet ALIAS web_bullet)

set(recast_srcs)
foreach(part Recast Detour DetourCrowd DetourTileCache)
  file(GLOB part_srcs ${RECAST_SRC}/${part}/Source/*.cpp)
  list(APPEND recast_srcs ${part_srcs})
endforeach()
add_library(web_recast STATIC ${recast_srcs})
foreach(part Recast Detour DetourCrowd DetourTileCache)
  target_include_directories(web_recast SYSTEM PUBLIC ${RECAST_SRC}/${part}/Include)
endforeach()
target_compile_options(web_recast PRIVATE ${WEB_THIRD_PARTY_FLAGS})
add_library(kr::recast ALIAS web_recast)

# SQLite: the amalgamation is generated from the full source tree (needs tclsh).
set(SQLITE_BUILD ${WEB_DEPS_SRC}/sqlite3-build)
if(NOT EXISTS ${SQLITE_BUILD}/sqlite3.c)
  file(MAKE_DIRECTORY ${SQLITE_BUILD})
  execute_process(COMMAND ${SQLITE_SRC}/configure --disable-tcl --disable-readline
                  WORKING_DIRECTORY ${SQLITE_BUILD} OUTPUT_QUIET RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    execute_process(COMMAND make sqlite3.c WORKING_DIRECTORY ${SQLITE_BUILD} OUTPUT_QUIET
                    RESULT_VARIABLE rc)
  endif()
  if(NOT rc EQUAL 0 OR NOT EXISTS ${SQLITE_BUILD}/sqlite3.c)
    file(REMOVE ${SQLITE_BUILD}/sqlite3.c)
    message(FATAL_ERROR "web build: could not make sqlite3.c (needs tclsh and make)")
  endif()
endif()
add_library(web_sqlite STATIC ${SQLITE_BUILD}/sqlite3.c)
target_include_directories(web_sqlite SYSTEM PUBLIC ${SQLITE_BUILD})
# One thread and no loadable extensions in the browser.
target_compile_definitions(web_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION)
target_compile_options(web_sqlite PRIVATE ${WEB_THIRD_PARTY_FLAGS})
add_library(SQLite::SQLite3 ALIAS web_sqlite)

# SDL2 with its own browser backend, compiled straight from its sources with the browser
# configuration it ships (include/SDL_config_emscripten.h): its own CMake run would spend
# minutes probing a compiler whose answers that header already holds.
set(sdl_dirs . atomic audio audio/disk audio/dummy audio/emscripten cpuinfo dynapi events file
    filesystem/emscripten haptic haptic/dummy hidapi joystick joystick/emscripten libm
    loadso/dlopen locale locale/emscripten misc misc/emscripten power power/emscripten render
    render/opengles2 render/software sensor sensor/dummy stdlib thread thread/generic timer
    timer/unix video video/emscripten video/yuv2rgb)
set(sdl_srcs)
foreach(d ${sdl_dirs})
  file(GLOB found ${SDL2_SRC}/src/${d}/*.c)
  list(APPEND sdl_srcs ${found})
endforeach()
add_library(web_sdl2 STATIC ${sdl_srcs})
target_include_directories(web_sdl2 SYSTEM BEFORE PUBLIC ${SDL2_SRC}/include)
target_compile_options(web_sdl2 PRIVATE ${WEB_THIRD_PARTY_FLAGS} -idirafter ${SDL2_SRC}/src/video/khronos)
add_library(kr::sdl2 ALIAS web_sdl2)

# GL comes from the browser (WebGL 2); the platform code's loader header maps onto GLES 3.
add_library(kr::epoxy INTERFACE IMPORTED)
target_include_directories(kr::epoxy INTERFACE ${CMAKE_SOURCE_DIR}/platform/web/include)

add_library(web_imgui STATIC ${IMGUI_SRC}/imgui.cpp ${IMGUI_SRC}/imgui_draw.cpp
                             ${IMGUI_SRC}/imgui_tables.cpp ${IMGUI_SRC}/imgui_widgets.cpp
                             ${IMGUI_SRC}/backends/imgui_impl_opengl3.cpp)
target_include_directories(web_imgui SYSTEM PUBLIC ${IMGUI_SRC} ${IMGUI_SRC}/backends)
target_compile_definitions(web_imgui PUBLIC IMGUI_IMPL_OPENGL_ES3)
target_compile_options(web_imgui PRIVATE ${WEB_THIRD_PARTY_FLAGS})
add_library(kr::imgui ALIAS web_imgui)

# stb is header-only and the same Debian package as the desktop's; only its folder is shared.
find_path(STB_INCLUDE_DIR stb/stb_image_write.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/stb-include)
file(CREATE_LINK ${STB_INCLUDE_DIR}/stb ${CMAKE_BINARY_DIR}/stb-include/stb SYMBOLIC)
file(WRITE ${CMAKE_BINARY_DIR}/stb-include/stb_image_write.c
     "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb/stb_image_write.h>\n")
add_library(web_stb STATIC ${CMAKE_BINARY_DIR}/stb-include/stb_image_write.c)
target_include_directories(web_stb SYSTEM PUBLIC ${CMAKE_BINARY_DIR}/stb-include)
target_compile_options(web_stb PRIVATE ${WEB_THIRD_PARTY_FLAGS})
add_library(kr::stb ALIAS web_stb)

# What the standard library of this toolchain lacks (see cmake/web/compat).
add_compile_options(-sUSE_SDL=0)
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/cmake/web/compat)

set(KICKRUN_TESTS OFF CACHE BOOL "" FORCE)
set(KICKRUN_BENCH OFF CACHE BOOL "" FORCE)

set(WEB_PAGE_DIR ${CMAKE_SOURCE_DIR}/platform/web)
set(WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)

# Two programs from the same libraries: `kickrun` for the page (WebGL 2, saved data in
# IndexedDB) and `kickrun_node`, the command line under node with the real file system
# (layout, headless autoplay), to compare with the desktop build.
function(kr_web_programs app_target)
  get_target_property(app_sources ${app_target} SOURCES)
  get_target_property(app_links ${app_target} LINK_LIBRARIES)
  set(common -sUSE_SDL=0 -sALLOW_MEMORY_GROWTH=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
  target_link_options(${app_target} PRIVATE ${common} -sENVIRONMENT=web -lidbfs.js
    -sFORCE_FILESYSTEM=1 -sEXPORTED_FUNCTIONS=_main,_kickrun_status
    -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString
    # SDL's browser audio calls these from its inline JS, where the linker cannot see them.
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${WEB_PAGE_DIR}/library-funcs.json
    "SHELL:--pre-js ${WEB_PAGE_DIR}/pre.js"
    "SHELL:--preload-file ${WEB_FONT}@${WEB_FONT}")
  set_property(TARGET ${app_target} APPEND PROPERTY LINK_DEPENDS ${WEB_PAGE_DIR}/pre.js)

  add_executable(kickrun_node ${app_sources})
  target_link_libraries(kickrun_node PRIVATE ${app_links})
  target_link_options(kickrun_node PRIVATE ${common} -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1)

  # The frame timer of bench/web, for the desktop-versus-browser ratio; built on demand.
  add_executable(kickrun_frame_timer EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/web/frame_timer.cpp)
  target_link_libraries(kickrun_frame_timer PRIVATE bench_headers kr_scenes kr_services)
  target_link_options(kickrun_frame_timer PRIVATE ${common} -sENVIRONMENT=node -sEXIT_RUNTIME=1)

  # The page beside the program.
  # The icon is a picture the game drew of itself (docs/icon.png).
  set(page_files index.html page.js sw.js manifest.webmanifest ../../docs/icon.png)
  set(page_out)
  foreach(f ${page_files})
    get_filename_component(name ${f} NAME)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${name}
                       COMMAND ${CMAKE_COMMAND} -E copy ${WEB_PAGE_DIR}/${f} ${CMAKE_BINARY_DIR}/${name}
                       DEPENDS ${WEB_PAGE_DIR}/${f})
    list(APPEND page_out ${CMAKE_BINARY_DIR}/${name})
  endforeach()
  add_custom_target(web_page ALL DEPENDS ${page_out})
endfunction()
