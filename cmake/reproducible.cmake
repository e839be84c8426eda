# Windows builds: two builds of one commit, in any two folders, make the same programs.
# - No link timestamp in the program's header.
# - No folder of the build machine in the programs or in their debug information: the
#   source folder is written as ".", a build folder outside it as "build".
# - Debug information in every build, for crash analysis: scripts/package moves it into
#   separate files and links each program to its own (.gnu_debuglink).
add_compile_options(
  "$<$<COMPILE_LANGUAGE:C,CXX>:-g>"
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>"
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")
add_link_options(-Wl,--no-insert-timestamp)
