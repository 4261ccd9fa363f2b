# Run as `cmake -DSOURCE_DIR=<tree> -P check_links.cmake`: fails when a
# product folder's files include a header of another project folder whose
# target that folder's CMakeLists.txt does not link. The link lists are what
# keep the layers' arrows pointing down, so each must name what its files use.

cmake_minimum_required(VERSION 3.20)

set(folders app backups base cipher cli device devices emulator files firmware hidraw link params webhid)

# A folder's target is the library its CMakeLists.txt adds first.
foreach(folder IN LISTS folders)
  file(READ ${SOURCE_DIR}/${folder}/CMakeLists.txt text)
  string(REGEX MATCH "add_library\\(([A-Za-z0-9_]+)" _ "${text}")
  set(target_of_${folder} ${CMAKE_MATCH_1})
  string(REGEX MATCHALL "target_link_libraries\\([^)]*\\)" links "${text}")
  string(REGEX REPLACE "[()\n\t ;]+" ";" links "${links}")
  set(links_of_${folder} ${links})
endforeach()

set(wrong "")
foreach(folder IN LISTS folders)
  file(GLOB files ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  set(used "")
  foreach(file IN LISTS files)
    file(STRINGS ${file} includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "^#include \"([a-z_]+)/" _ "${line}")
      list(APPEND used ${CMAKE_MATCH_1})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES used)
  list(REMOVE_ITEM used ${folder})
  foreach(other IN LISTS used)
    if(NOT other IN_LIST folders)
      continue()
    endif()
    if(NOT target_of_${other} IN_LIST links_of_${folder})
      string(APPEND wrong "\n  ${folder}/ includes ${other}/ but does not link ${target_of_${other}}")
    endif()
  endforeach()
endforeach()

if(wrong)
  message(FATAL_ERROR "Link lists that miss what their files include:${wrong}")
endif()
