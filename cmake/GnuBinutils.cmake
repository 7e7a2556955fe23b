# GNU objdump and readelf for the target, in FFTBENCH_GNU_OBJDUMP and
# FFTBENCH_GNU_READELF (empty when not found).  The machine-code test and the
# package's dependencies read their listings; a clang build finds
# llvm-objdump and llvm-readelf, whose formats differ, so it takes the GNU
# tools of the same name instead.
foreach(_tool OBJDUMP READELF)
  set(FFTBENCH_GNU_${_tool} "${CMAKE_${_tool}}")
  if(NOT FFTBENCH_GNU_${_tool} OR FFTBENCH_GNU_${_tool} MATCHES "llvm-[^/]*$")
    string(TOLOWER ${_tool} _name)
    find_program(FFTBENCH_GNU_${_tool}_PROGRAM ${_name})
    set(FFTBENCH_GNU_${_tool} "${FFTBENCH_GNU_${_tool}_PROGRAM}")
  endif()
endforeach()
