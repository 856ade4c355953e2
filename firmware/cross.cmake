# The cross compiler for the chip and the flags every routine unit is built with.
# No PIC/GOT, no small data, no jump or switch tables, no library calls, no traps.
if(NOT MXR_CROSS_CXX)
  find_program(MXR_CROSS_CXX mipsel-linux-gnu-g++ REQUIRED)
endif()

set(MXR_CROSS_FLAGS
  -march=m4k -EL -msoft-float -mno-abicalls -fno-pic -G0 -mno-gpopt
  -mno-mips16 -mno-micromips -mno-check-zero-division
  -ffreestanding -fno-builtin -fno-exceptions -fno-rtti -fno-stack-protector
  -fno-jump-tables -fno-tree-switch-conversion -fno-tree-loop-distribute-patterns
  -fno-ipa-icf -fno-strict-aliasing -ffunction-sections -fdata-sections
  -Os -std=c++20 -Wall -Wextra -Werror)
