# Cross build for 64-bit ARM Linux (the same boards under a 64-bit OS:
# Raspberry Pi OS 64-bit, Debian arm64), with Debian's aarch64-linux-gnu
# compilers.  The fused multiply-add belongs to the base instruction set, so
# no processor flag is needed.
#
#   cmake --preset aarch64      (or -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-toolchain.cmake)
#
# Where qemu-aarch64 is installed the tests run under it; the binaries in
# build/aarch64/programs can also be copied to a 64-bit board.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(FFTBENCH_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${FFTBENCH_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${FFTBENCH_CROSS_TRIPLE}-g++)

# Libraries and headers come from the target's tree, programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${FFTBENCH_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Target binaries (tests, test discovery, the end-to-end runs) start under
# user-mode emulation, with the target's loader and libraries.
find_program(FFTBENCH_QEMU_AARCH64 qemu-aarch64)
if(FFTBENCH_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${FFTBENCH_QEMU_AARCH64};-L;/usr/${FFTBENCH_CROSS_TRIPLE}")
endif()
