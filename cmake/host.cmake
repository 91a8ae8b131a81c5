# Settings of the host build, which also runs the target build in a folder of its own.
option(LOADER_SANITIZE "Build host code with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(CMAKE_BUILD_TYPE STREQUAL "")
  set(CMAKE_BUILD_TYPE Release)
endif()
add_compile_options(-Wall -Wextra -Werror)
if(LOADER_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(LibLZMA REQUIRED)

set(LOADER_TARGET_DIR ${PROJECT_BINARY_DIR}/target)
include(ExternalProject)
ExternalProject_Add(target_build
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${LOADER_TARGET_DIR}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mips-linux-gnu.cmake
             -DCMAKE_BUILD_TYPE=MinSizeRel
  BUILD_ALWAYS ON
  INSTALL_COMMAND "")
