# The include folder of a header-only library (CLI11, nlohmann-json) into
# the cache variable VAR.  In a cross build the build machine's copy serves
# as well.  Where the folder is not one of the compiler's own include
# folders, the targets search it after them (-idirafter), so that a host
# /usr/include can never shadow the target's C library headers.
function(fftbench_find_header var header)
  find_path(${var} ${header})
  if(NOT ${var} AND CMAKE_CROSSCOMPILING)
    find_path(${var} ${header} NO_CMAKE_FIND_ROOT_PATH)
  endif()
endfunction()
