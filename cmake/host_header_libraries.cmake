# CLI11 and nlohmann-json are headers only, so the build host's copies serve a cross-build too.
# Their own package files would put the host's whole include folder on the compiler's path,
# ahead of the target's C library; here each gets a folder that holds its headers alone.
set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})

# host_header_library(TARGET HEADER FOLDER): TARGET for the host's FOLDER, found by HEADER in it.
function(host_header_library target header folder)
  string(MAKE_C_IDENTIFIER "WAVHEADER_HOST_${folder}" found)
  find_path(${found} ${folder}/${header} PATHS /usr/include /usr/local/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ${found})
    message(FATAL_ERROR "${folder}/${header} not found on the build host "
                        "(scripts/install-deps.sh installs it)")
  endif()
  file(CREATE_LINK ${${found}}/${folder} ${host_headers}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${host_headers})
endfunction()

host_header_library(CLI11::CLI11 CLI.hpp CLI)
host_header_library(nlohmann_json::nlohmann_json json.hpp nlohmann)
