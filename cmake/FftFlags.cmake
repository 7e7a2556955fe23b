# Compile flags that every target of the project gets.
#
# Exactness: no contraction of a*b+c into a fused multiply-add except where
# the code calls std::fma, no fast-math, and scalar kernels (no
# auto-vectorisation).  Speed: std::fma must be one instruction, so the
# hardware fused multiply-add is switched on where the compiler needs a flag
# for it.  FFTBENCH_FMA_ARCH (x86_64 or arm) names the instruction set
# whose fused multiply-add std::fma then compiles to; it stays empty
# elsewhere.  64-bit ARM (aarch64) needs no flag: fmadd and its kin belong
# to the base instruction set.
#
# The vectoriser is off for exactness too, not only to keep the kernels
# scalar: on x86-64 with -mfma, g++ 12 turns a written-out complex product
# (re = a*c - b*d, im = a*d + b*c) into vfmaddsub, fused, even under
# -ffp-contract=off.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)

# clang takes g++'s spellings of the vectoriser switches as aliases; its own
# names say the same thing plainly.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(_fftbench_no_vectorize -fno-vectorize -fno-slp-vectorize)
else()
  set(_fftbench_no_vectorize -fno-tree-vectorize -fno-tree-slp-vectorize)
endif()
add_compile_options(
  -ffp-contract=off
  -fno-fast-math
  ${_fftbench_no_vectorize}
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
    set(FFTBENCH_FMA_ARCH x86_64)
    # The programs check for FMA before they start (support/cpucheck.cpp).
    add_compile_definitions(FFTBENCH_X86_FMA=1)
  else()
    message(WARNING
      "\n*** No hardware fused multiply-add: the compiler does not take -mfma or "
      "this processor lacks FMA.\n*** std::fma becomes a library call; the results "
      "stay exact, but every timing is dominated by that call and is not a "
      "measure of the FFT.\n")
  endif()
endif()

# 32-bit ARM (the board, cross or native): std::fma is one instruction only
# with VFPv4, and the board's libraries use the hard-float calling
# convention.  Debian's armhf compiler defaults to VFPv3, where std::fma
# silently becomes a call into libm, so the flags are added when the
# compiler's defaults lack them, and configuration stops when even that does
# not give both.
check_cxx_source_compiles("
#if !defined(__arm__)
#error not 32-bit ARM
#endif
int main() { return 0; }" FFTBENCH_TARGET_ARM32)
if(FFTBENCH_TARGET_ARM32)
  set(_arm_fpu_probe "
#if !defined(__ARM_FEATURE_FMA)
#error no fused multiply-add instruction (VFPv4)
#endif
#if !defined(__ARM_PCS_VFP)
#error not the hard-float calling convention
#endif
#include <cmath>
int main()
{
    volatile float x = 1.5f;
    volatile double y = 2.5;
    return static_cast<int>(std::fma(x, x, x)) + static_cast<int>(std::fma(y, y, y));
}")
  set(_arm_fpu_flags -mfpu=neon-vfpv4 -mfloat-abi=hard)
  check_cxx_source_compiles("${_arm_fpu_probe}" FFTBENCH_ARM_VFPV4_DEFAULT)
  if(NOT FFTBENCH_ARM_VFPV4_DEFAULT)
    list(JOIN _arm_fpu_flags " " _arm_fpu_text)
    set(CMAKE_REQUIRED_FLAGS "${_arm_fpu_text}")
    check_cxx_source_compiles("${_arm_fpu_probe}" FFTBENCH_ARM_VFPV4_WITH_FLAGS)
    unset(CMAKE_REQUIRED_FLAGS)
    if(NOT FFTBENCH_ARM_VFPV4_WITH_FLAGS)
      message(FATAL_ERROR
        "\n*** 32-bit ARM target without VFPv4 fused multiply-add and hard float, even "
        "with ${_arm_fpu_text}.\n*** std::fma would silently become a library "
        "call and the benchmarks would time that call, not the FFT.\n*** Build for an "
        "ARMv7-A hard-float board (e.g. -mcpu=cortex-a7 -mfpu=neon-vfpv4 "
        "-mfloat-abi=hard, see cmake/armhf-toolchain.cmake) with a hard-float "
        "(armhf) C++ library.\n")
    endif()
    message(STATUS "32-bit ARM: adding ${_arm_fpu_text} for the VFPv4 fused multiply-add")
    add_compile_options(${_arm_fpu_flags})
    add_link_options(${_arm_fpu_flags})
  endif()
  set(FFTBENCH_FMA_ARCH arm)
  # g++ notes every by-value std::initializer_list or small aggregate whose
  # passing changed in GCC 7.1; everything here is built by one compiler.
  add_compile_options(-Wno-psabi)
endif()

# 32-bit targets (the board): 64-bit time_t and file offsets, so that dates
# go on past January 2038 and a log of 2 GiB or more still opens.  glibc
# takes _TIME_BITS=64 from 2.34 on; an older one ignores it, which the probe
# catches.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(_wide_abi _FILE_OFFSET_BITS=64 _TIME_BITS=64)
  list(TRANSFORM _wide_abi PREPEND -D OUTPUT_VARIABLE CMAKE_REQUIRED_DEFINITIONS)
  check_cxx_source_compiles("
#include <ctime>
#include <sys/types.h>
static_assert(sizeof(std::time_t) == 8, \"32-bit time_t\");
static_assert(sizeof(off_t) == 8, \"32-bit off_t\");
int main() { return 0; }" FFTBENCH_WIDE_TIME_AND_OFFSETS)
  unset(CMAKE_REQUIRED_DEFINITIONS)
  if(NOT FFTBENCH_WIDE_TIME_AND_OFFSETS)
    message(FATAL_ERROR
      "\n*** 32-bit target whose C library does not give a 64-bit time_t and off_t "
      "with -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64 (glibc 2.34 or later does).\n")
  endif()
  add_compile_definitions(${_wide_abi})
endif()

# 64-bit ARM: std::fma is one fmadd/fmsub/fnmadd/fnmsub without any flag.
check_cxx_source_compiles("
#if !defined(__aarch64__)
#error not 64-bit ARM
#endif
int main() { return 0; }" FFTBENCH_TARGET_AARCH64)
if(FFTBENCH_TARGET_AARCH64)
  set(FFTBENCH_FMA_ARCH aarch64)
endif()
