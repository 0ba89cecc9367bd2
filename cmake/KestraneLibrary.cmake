# How the folders become libraries, and how a library's headers reach other targets.
#
# kestrane_library(NAME name
#                  SOURCES files...            the library's files; its headers among them are public
#                  [PRIVATE_SOURCES files...]  files whose headers no other target may include
#                  [DEPS targets...]           what its public headers need (PUBLIC)
#                  [PRIVATE_DEPS targets...])  what only its own files need (PRIVATE)
# A static library of the listed files of the current folder. The folder is PRIVATE to the
# library: its own files include each other by name ("TreeList.h"). Every other target reaches
# its public headers by their project path ("views/TreeList.h"), and only by linking the
# library: each library publishes its public headers under a folder of the build tree of its
# own (kestrane_publish_headers), never the project's root. A target thus includes the headers
# of exactly the libraries it declares, directly or through their public dependencies.

function(kestrane_library)
  cmake_parse_arguments(L "" "NAME" "SOURCES;PRIVATE_SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kestrane_library(${L_NAME}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  add_library(${L_NAME} STATIC ${L_SOURCES} ${L_PRIVATE_SOURCES})
  target_include_directories(${L_NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  kestrane_publish_headers(${L_NAME} ${L_SOURCES})
  target_link_libraries(${L_NAME} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
  kestrane_warnings(${L_NAME})
endfunction()

# kestrane_publish_headers(target files...)
# Publishes the headers among `files` (paths relative to the current folder) under
# <build>/headers/<target>/<project path of the folder>/, as links to the sources, and adds
# that folder to the target's public (for an interface library: interface) include path.
function(kestrane_publish_headers target)
  set(stage ${PROJECT_BINARY_DIR}/headers/${target})
  file(REMOVE_RECURSE ${stage})
  file(MAKE_DIRECTORY ${stage})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(file IN LISTS ARGN)
    if(NOT file MATCHES "\\.h$")
      continue()
    endif()
    get_filename_component(source ${file} ABSOLUTE)
    file(RELATIVE_PATH relative ${CMAKE_CURRENT_SOURCE_DIR} ${source})
    set(link ${stage}/${folder}/${relative})
    get_filename_component(link_dir ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${link_dir})
    file(CREATE_LINK ${source} ${link} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${stage})
  else()
    target_include_directories(${target} PUBLIC ${stage})
  endif()
endfunction()

# kestrane_check_links(FORBIDDEN targets... TARGETS targets...)
# Fails the configuration when one of TARGETS links one of FORBIDDEN, directly or through the
# libraries it links.
function(kestrane_check_links)
  cmake_parse_arguments(C "" "" "FORBIDDEN;TARGETS" ${ARGN})
  set(seen)
  set(queue ${C_TARGETS})
  while(queue)
    list(POP_FRONT queue item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    if(item IN_LIST C_FORBIDDEN)
      message(FATAL_ERROR "${item} is linked by one of ${C_TARGETS}, which must not link it")
    endif()
    get_target_property(type ${item} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${item} LINK_LIBRARIES)
    endif()
    get_target_property(interface_links ${item} INTERFACE_LINK_LIBRARIES)
    foreach(list_ IN ITEMS links interface_links)
      if(${list_})
        list(APPEND queue ${${list_}})
      endif()
    endforeach()
  endwhile()
endfunction()
