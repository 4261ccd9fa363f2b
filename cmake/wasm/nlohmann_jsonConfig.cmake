# nlohmann/json for the WebAssembly build: the library is header-only, so
# Debian's headers serve, copied on their own so that no other header of the
# host's /usr/include can stand in for the module's C library.
if(NOT TARGET nlohmann_json::nlohmann_json)
  file(COPY /usr/include/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/nlohmann_json/include)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/nlohmann_json/include)
endif()
set(nlohmann_json_FOUND TRUE)
