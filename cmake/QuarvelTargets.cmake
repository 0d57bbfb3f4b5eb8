# Collects the sources of one folder into a static library.
function(quarvel_library name dir)
  file(GLOB _sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  if(NOT _sources)
    # A folder whose code is still to come.
    set(_placeholder ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${_placeholder} "")
    set(_sources ${_placeholder})
  endif()
  add_library(${name} STATIC ${_sources})
endfunction()
