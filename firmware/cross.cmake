# Toolchain of the target build: the cross compiler for the chip's M4K core and the flags
# every unit built for the chip gets. No PIC/GOT, no small data, no jump or switch tables,
# no library calls, no traps; nothing of a C library or start-up code is linked.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)
# Nothing here can link a hosted program, so the compiler checks stop at an archive.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The chip's units get these flags alone: CXXFLAGS or LDFLAGS meant for the host's build
# must not change the shipped code. A routine unit may switch single loop passes off for
# itself (`#pragma GCC optimize` at its top, with the bytes that saves).
set(ENV{CXXFLAGS} "")
set(ENV{LDFLAGS} "")
set(CMAKE_CXX_FLAGS_INIT
  "-march=m4k -EL -msoft-float -mno-abicalls -fno-pic -G0 -mno-gpopt \
-mno-mips16 -mno-micromips -mno-check-zero-division \
-ffreestanding -fno-builtin -fno-exceptions -fno-rtti -fno-stack-protector \
-fno-jump-tables -fno-tree-switch-conversion -fno-tree-loop-distribute-patterns \
-fno-ipa-icf -fno-strict-aliasing -ffunction-sections -fdata-sections \
-Os -std=c++20 -Wall -Wextra -Werror")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -nostartfiles -static")
