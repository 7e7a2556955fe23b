# Install rules and the Debian package.
#
#   cmake --install build/release --prefix ~/.local   basebench, blockbench, soakbench, fftlog and
#                                                       corekinds in bin/, the README and docs/ in
#                                                       share/doc/fftbench
#   cmake --build build/armhf --target package         build/armhf/fftbench_<version>-1_armhf.deb
#
# The package's architecture is the target's (a cross build for the board
# gives an armhf package), and its dependencies are worked out when cpack
# runs, from the libraries and symbol versions that the built programs need
# (cmake/DebianDepends.cmake).  dpkg-shlibdeps is not used: in a cross build
# it names the cross toolchain's packages instead of the board's.
include(GNUInstallDirs)

# corekinds lists the kinds of core, for the runs on each kind
# (scripts/benchmark.sh, the fleet's fftbench_cpu: each-kind).
foreach(_program basebench blockbench soakbench fftlog corekinds)
  if(TARGET ${_program})
    install(TARGETS ${_program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    list(APPEND _fftbench_installed ${_program})
  endif()
endforeach()
# The README with the folder its links point into.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# Debian architecture of the target, from the compiler's target triplet.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
  OUTPUT_VARIABLE _fftbench_triplet OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(_fftbench_triplet MATCHES "^x86_64-")
  set(FFTBENCH_DEB_ARCH amd64)
elseif(_fftbench_triplet MATCHES "^aarch64-")
  set(FFTBENCH_DEB_ARCH arm64)
elseif(_fftbench_triplet MATCHES "^arm.*-gnueabihf$")
  set(FFTBENCH_DEB_ARCH armhf)
elseif(_fftbench_triplet MATCHES "^i[3-6]86-")
  set(FFTBENCH_DEB_ARCH i386)
else()
  message(NOTICE "No Debian package: no Debian architecture known for the target '${_fftbench_triplet}'.")
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fftbench)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "fftbench developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "radix-2 FFT benchmarks basebench and blockbench, the soak test soakbench, and the log reader fftlog")
set(CPACK_PACKAGE_DESCRIPTION "basebench times the textbook radix-2 complex FFT, blockbench a
cache-blocked one, in single and double precision at 1K to 1024K points.
Both check every result and append their report to FFT-tests.txt in the
current folder.  soakbench loads every core with the blocked FFT for
minutes, checks every result to the bit and logs the clock, temperature
and throttling of every second to FFT-soak.txt.  fftlog summarises,
compares and charts the runs in such a log.  corekinds lists the
machine's kinds of core (big and little), to run the benchmarks on each.")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${FFTBENCH_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})

# Read by cpack: the programs whose needs make the dependencies.
set(_fftbench_programs)
foreach(_program ${_fftbench_installed})
  list(APPEND _fftbench_programs "$<TARGET_FILE:${_program}>")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/CPackDebianDepends.cmake CONTENT
"set(FFTBENCH_DEB_READELF \"${FFTBENCH_GNU_READELF}\")
set(FFTBENCH_DEB_PROGRAMS \"${_fftbench_programs}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/DebianDepends.cmake\")
")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackDebianDepends.cmake)
include(CPack)
