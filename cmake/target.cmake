# Flags of the freestanding target build.
set(CMAKE_CXX_FLAGS_MINSIZEREL "")
set(CMAKE_C_FLAGS_MINSIZEREL "")
set(CMAKE_ASM_FLAGS_MINSIZEREL "")
add_compile_options(
  # One image for Release 1 and later cores. Most have no FPU, whose registers the compiler would
  # spill into if it built for hard float.
  -EB -march=mips32 -msoft-float -mno-branch-likely
  # Absolute addresses, no global pointer.
  -mno-abicalls -fno-pic -mno-shared -G0 -mno-gpopt
  # No run-time library, and no call into one that the compiler makes up.
  -ffreestanding -fno-builtin -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-tree-loop-distribute-patterns -fno-stack-protector
  # No tables: the strings are the image's only data.
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-jump-tables -fno-tree-switch-conversion
  -Os -ffunction-sections
  -Wall -Wextra -Werror)
