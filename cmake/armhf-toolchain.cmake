# Cross build for the board: 32-bit ARMv7-A Linux, Cortex-A7, hard-float
# VFPv4 (with fused multiply-add) and NEON, with Debian's arm-linux-gnueabihf
# compilers.
#
#   cmake --preset armhf        (or -DCMAKE_TOOLCHAIN_FILE=cmake/armhf-toolchain.cmake)
#
# Where qemu-arm is installed the tests run under it; the binaries in
# build/armhf/programs can also be copied to a board and run there.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)

set(FFTBENCH_CROSS_TRIPLE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${FFTBENCH_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${FFTBENCH_CROSS_TRIPLE}-g++)

# Debian's armhf compiler defaults to a floating-point unit without fused
# multiply-add; the board has VFPv4.
set(_fftbench_cpu_flags "-mcpu=cortex-a7 -mfpu=neon-vfpv4 -mfloat-abi=hard")
set(CMAKE_C_FLAGS_INIT "${_fftbench_cpu_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_fftbench_cpu_flags}")

# Libraries and headers come from the target's tree, programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${FFTBENCH_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Target binaries (tests, test discovery, the end-to-end runs) start under
# user-mode emulation, with the target's loader and libraries.
find_program(FFTBENCH_QEMU_ARM qemu-arm)
if(FFTBENCH_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${FFTBENCH_QEMU_ARM};-L;/usr/${FFTBENCH_CROSS_TRIPLE}")
endif()
