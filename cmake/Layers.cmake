# Layer targets. A layer compiles against its own folders and those of the layers it links,
# never the whole tree: each folder is reached through a link under build/layers/<folder>/, so
# including a header of a layer above is "file not found" and the build fails. Libraries from
# outside are linked PRIVATE to the one layer that uses them.

# An interface target `<folder>_headers` whose include path holds only <folder>/.
function(kr_folder_headers folder)
  set(dir ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${dir})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${dir}/${folder} SYMBOLIC)
  add_library(${folder}_headers INTERFACE)
  target_include_directories(${folder}_headers INTERFACE ${dir})
endfunction()

function(kr_folder_sources out folder)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# kr_layer(name FOLDER dir [PUBLIC targets...] [PRIVATE targets...])
# A library of one folder's sources that shows its own headers to whoever links it. New files
# need no list edits.
function(kr_layer name)
  cmake_parse_arguments(ARG "" "FOLDER" "PUBLIC;PRIVATE" ${ARGN})
  kr_folder_headers(${ARG_FOLDER})
  kr_folder_sources(srcs ${ARG_FOLDER})
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC ${ARG_FOLDER}_headers ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()
