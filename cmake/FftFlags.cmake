# Compile flags that every target of the project gets.
#
# Exactness: no contraction of a*b+c into a fused multiply-add except where
# the code calls std::fma, no fast-math, and scalar kernels (no
# auto-vectorisation).  Speed: std::fma must be one instruction, so the
# hardware fused multiply-add is switched on where the compiler needs a flag
# for it.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)

add_compile_options(
  -ffp-contract=off
  -fno-fast-math
  -fno-tree-vectorize
  -fno-tree-slp-vectorize
  -Wall -Wextra -Wpedantic -Wconversion -Wshadow)
if(FFTBENCH_WERROR)
  add_compile_options(-Werror)
endif()

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  check_cxx_compiler_flag(-mfma FFTBENCH_HAS_MFMA)
  set(_host_fma TRUE)
  if(NOT CMAKE_CROSSCOMPILING AND EXISTS /proc/cpuinfo)
    file(STRINGS /proc/cpuinfo _fma_flags REGEX "^flags.* fma( |$)" LIMIT_COUNT 1)
    if(NOT _fma_flags)
      set(_host_fma FALSE)
    endif()
  endif()
  if(FFTBENCH_HAS_MFMA AND _host_fma)
    add_compile_options(-mfma)
  else()
    message(WARNING
      "\n*** No hardware fused multiply-add: the compiler does not take -mfma or "
      "this processor lacks FMA.\n*** std::fma becomes a library call; the results "
      "stay exact, but every timing is dominated by that call and is not a "
      "measure of the FFT.\n")
  endif()
endif()
