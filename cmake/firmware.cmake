# firmware_folder(<name> [SOURCES <files...>] [USES <names...>])
# Declares the current folder's share of the firmware, the same way in both builds. On the target
# its sources join the one archive that make-image links; on the host they are the library <name>,
# which sees the headers of the folders that it uses and of no other.
function(firmware_folder name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
  if(CMAKE_CROSSCOMPILING)
    target_sources(loader PRIVATE ${arg_SOURCES})
    target_include_directories(loader PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  else()
    add_library(${name} STATIC ${arg_SOURCES})
    # The prefix keeps lzma's archive apart from the system's liblzma.
    set_target_properties(${name} PROPERTIES OUTPUT_NAME marlith_${name})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${arg_USES})
  endif()
endfunction()
