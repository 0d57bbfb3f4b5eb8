# A static library of one folder's code. Its headers are included from the
# source root ("app/core/IniFile.h"), for the library and its users alike.
function(quarvel_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()
