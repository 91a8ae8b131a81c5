# Flags of the freestanding target build. MIPS32 Release 1 is the base so that one image runs on
# Release 1 and later cores; no exceptions, RTTI, static constructors or run-time library.
set(LOADER_TARGET_FLAGS
  -EB -march=mips32 -mno-abicalls -fno-pic -mno-shared -G0 -mno-gpopt -mno-branch-likely
  -Os -ffreestanding -fno-builtin -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-jump-tables
  -fno-tree-loop-distribute-patterns -fno-stack-protector -ffunction-sections
  -Wall -Wextra -Werror)
set(CMAKE_CXX_FLAGS_MINSIZEREL "")
set(CMAKE_C_FLAGS_MINSIZEREL "")
set(CMAKE_ASM_FLAGS_MINSIZEREL "")
add_compile_options(${LOADER_TARGET_FLAGS})
