# Build configurations:
#   Release  - optimised, for running the program and the benchmarks.
#   Test     - -O1 -g1 with AddressSanitizer and UndefinedBehaviorSanitizer. Line
#              tables are all the sanitizers' reports need; full debug info
#              would push the test build of Vd past the largest file the file
#              servers may send, and the loopback road serves that build. The
#              undefined-behaviour checks trap (below).
#   Tsan     - -O1 -g with ThreadSanitizer, run by hand for the executive.
#   Fuzz     - not a build type: Test with clang and VD_BUILD_FUZZ=ON (below).
find_program(VD_CCACHE ccache)
if(VD_CCACHE)
  # The precompiled headers (below) are cached only with this sloppiness.
  set(VD_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${VD_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${VD_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VD_LAUNCHER})
endif()

# The test build compiles every library and many test programs with the
# sanitizers and links dozens of programs against large static libraries:
# mold links them (lld where it is missing; scripts/setup installs mold).
# The test programs' own levers are in tests/CMakeLists.txt.
find_program(VD_MOLD mold)
find_program(VD_LLD ld.lld)
if(VD_MOLD)
  add_link_options(-fuse-ld=mold)
elseif(VD_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Release, Test or Tsan" FORCE)
endif()

# Floating point follows IEEE single and double steps exactly: never fast-math,
# never contract a*b+c into one rounding.
add_compile_options(-Wall -Wextra -ffp-contract=off -fno-fast-math -fno-omit-frame-pointer)

set(CMAKE_CXX_FLAGS_RELEASE "-O2 -g1")
set(CMAKE_C_FLAGS_RELEASE "-O2 -g1")

set(VD_SAN_ASAN "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-sanitize=vptr")
# Every undefined-behaviour check traps instead of calling the runtime with a
# record of its own: the records (source place, type descriptions, a call's
# set-up) were three fifths of the served test program, which must stay under
# the file servers' largest file (docs/ci.md, "The served program"). Every
# check still runs and still ends the program; the address sanitizer reports
# the trap with its stack and line (src/Platform/PlatSanitizerOptions.cpp,
# linked into every program of this build by vd_sanitizer_options below).
set(VD_SAN_TRAP "-fsanitize-undefined-trap-on-error")
set(CMAKE_CXX_FLAGS_TEST "-O1 -g1 ${VD_SAN_ASAN} ${VD_SAN_TRAP}")
set(CMAKE_C_FLAGS_TEST "-O1 -g1 ${VD_SAN_ASAN} ${VD_SAN_TRAP}")
set(CMAKE_EXE_LINKER_FLAGS_TEST "${VD_SAN_ASAN}")
set(CMAKE_SHARED_LINKER_FLAGS_TEST "${VD_SAN_ASAN}")

set(CMAKE_CXX_FLAGS_TSAN "-O1 -g -fsanitize=thread")
set(CMAKE_C_FLAGS_TSAN "-O1 -g -fsanitize=thread")
set(CMAKE_EXE_LINKER_FLAGS_TSAN "-fsanitize=thread")

# The fuzz configuration (clang, VD_BUILD_FUZZ=ON, scripts/fuzz): every
# library, not only the harnesses, carries libFuzzer's coverage hooks and the
# address and undefined-behaviour checks, so the fuzzers see and check the
# code they drive. The fuzz programs add the libFuzzer driver themselves.
option(VD_BUILD_FUZZ "Build the libFuzzer programs (clang only)" OFF)
if(VD_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  separate_arguments(VD_SAN_LIST UNIX_COMMAND "${VD_SAN_ASAN}")
  add_compile_options(-fsanitize=fuzzer-no-link ${VD_SAN_LIST})
  add_link_options(${VD_SAN_LIST})
endif()

find_package(Threads REQUIRED)

# Batches of files (unity builds) compile the runtime's and the framework's
# templates once a batch instead of once a file (docs/ci.md). Off by default,
# so a name that two files define apart shows in CI rather than in every
# incremental build. The libraries take larger batches than the test
# programs: sixteen files cost about three quarters of the time of eight for
# the libraries, while the test programs gain nothing past eight.
option(VD_UNITY "Compile the libraries and test programs in batches of files" OFF)
set(VD_UNITY_BATCH 8 CACHE STRING "Files in one batch of a test program in a VD_UNITY build")
set(VD_UNITY_LIBRARY_BATCH 16 CACHE STRING "Files in one batch of a library in a VD_UNITY build")

# A static library of whole folders: every .cpp in each TREES folder and its
# subfolders, and in each FOLDERS folder without its subfolders (a subfolder
# that is a library of its own). OMIT names single files that belong to no
# library (the program's entry, which the program target lists itself).
function(vd_library name)
  cmake_parse_arguments(L "" "" "TREES;FOLDERS;OMIT" ${ARGN})
  set(srcs "")
  foreach(d ${L_TREES})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  foreach(d ${L_FOLDERS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  foreach(f ${L_OMIT})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(VD_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VD_UNITY_LIBRARY_BATCH})
    # A batch's files sit in one source, which gcc takes for a header.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# The sanitizers' default options, in every program of the build: Vd, the
# test, fuzz and benchmark programs and the test helpers. Called once at the
# end of the top-level list, when every target exists.
function(vd_sanitizer_options)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Test")
    return()
  endif()
  add_library(vd_sanitizer_options OBJECT ${PROJECT_SOURCE_DIR}/src/Platform/PlatSanitizerOptions.cpp)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_link_libraries(${t} PRIVATE vd_sanitizer_options)
      endif()
    endforeach()
  endwhile()
endfunction()
