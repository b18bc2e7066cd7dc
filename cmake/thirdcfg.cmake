# Third configuration: object modules for a 32-bit ARM host, built with the
# cross compiler when it is installed and linked into neither program, and
# their cross-built test programs, run under qemu-arm.
set(VQ7_THIRDCFG_SKIP "" CACHE STRING
  "Why the third configuration is left out (scripts/test.sh sets it when its cross tools cannot be installed)")
if(VQ7_THIRDCFG_SKIP)
  message(STATUS "${VQ7_THIRDCFG_SKIP}")
  if(VQ7_TESTS)
    # one skipped entry that carries the reason
    add_test(NAME thirdcfg COMMAND sh -c "echo \"$1\"; exit 77" thirdcfg "${VQ7_THIRDCFG_SKIP}")
    set_tests_properties(thirdcfg PROPERTIES SKIP_RETURN_CODE 77 LABELS thirdcfg)
  endif()
  return()
endif()
find_program(VQ7_ARM_CXX arm-linux-gnueabihf-g++)
if(NOT VQ7_ARM_CXX)
  message(STATUS "arm-linux-gnueabihf-g++ not found: third configuration left out")
  return()
endif()

set(VQ7_ARM_DIR ${CMAKE_BINARY_DIR}/thirdcfg)
set(VQ7_ARM_FLAGS -std=c++20 -O2 -g -Wall -Wextra -Wno-unused-parameter -I${CMAKE_SOURCE_DIR})
set(vq7_arm_launcher ${CMAKE_CXX_COMPILER_LAUNCHER})

# vq7_arm_compile(obj src [flags...]): one object with the cross compiler.
function(vq7_arm_compile obj src)
  get_filename_component(dir ${obj} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  add_custom_command(OUTPUT ${obj}
    COMMAND ${vq7_arm_launcher} ${VQ7_ARM_CXX} ${VQ7_ARM_FLAGS} ${ARGN} -MD -MF ${obj}.d -c ${src} -o ${obj}
    DEPENDS ${src}
    DEPFILE ${obj}.d
    COMMENT "Cross-compiling ${src}"
    VERBATIM)
endfunction()

# The deliverables, at the paths of the layout.
set(vq7_arm_modules i286a.cpp i286a_memory.cpp i286a_shift.S cbus/sasiio.cpp scrnbmp.cpp fmtimer.cpp
    x/oemtext.cpp sdlkbd.cpp mousemng.cpp inputmng.cpp taskmng.cpp)
set(vq7_arm_objects "")
foreach(src IN LISTS vq7_arm_modules)
  string(REGEX REPLACE "\\.(cpp|S)$" ".o" obj ${src})
  vq7_arm_compile(${VQ7_ARM_DIR}/${obj} ${CMAKE_SOURCE_DIR}/thirdcfg/${src})
  list(APPEND vq7_arm_objects ${VQ7_ARM_DIR}/${obj})
  string(REGEX REPLACE "\\.o$" "" stem ${obj})
  set(vq7_arm_src_${stem} ${CMAKE_SOURCE_DIR}/thirdcfg/${src})
endforeach()
add_custom_target(thirdcfg ALL DEPENDS ${vq7_arm_objects})

if(NOT VQ7_TESTS)
  return()
endif()

# Reference results of the portable 80286 core for the shift and rotate cases.
add_executable(thirdcfg_sftref ${CMAKE_SOURCE_DIR}/tests/thirdcfg/host/sftref.cpp)
target_include_directories(thirdcfg_sftref PRIVATE ${CMAKE_SOURCE_DIR}/tests/thirdcfg)
target_link_libraries(thirdcfg_sftref PRIVATE vq7headless_i286 vq7core_i286)
add_test(NAME thirdcfg_sftref COMMAND thirdcfg_sftref ${VQ7_ARM_DIR}/sftref.txt)
set_tests_properties(thirdcfg_sftref PROPERTIES FIXTURES_SETUP thirdcfg_sftref)

find_program(VQ7_QEMU_ARM qemu-arm)
set(VQ7_ARM_SYSROOT /usr/arm-linux-gnueabihf)
set(vq7_arm_testsrc ${CMAKE_SOURCE_DIR}/tests/thirdcfg)

# In the sanitizer build the test programs, and the modules inside them, are
# built with the sanitizers too (they run under qemu-arm); otherwise the tests
# link the delivered objects.
set(vq7_arm_testflags "")
if(VQ7_SANITIZE)
  set(vq7_arm_testflags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
endif()

# vq7_arm_test(name SOURCES test sources... MODULES module stems... [ARGS...]
#   [FIXTURE name]): a cross-built test program run under qemu-arm.
function(vq7_arm_test name)
  cmake_parse_arguments(T "" "FIXTURE" "SOURCES;MODULES;ARGS" ${ARGN})
  set(sources ${T_SOURCES})
  set(objs "")
  foreach(stem IN LISTS T_MODULES)
    if(VQ7_SANITIZE)
      list(APPEND sources ${vq7_arm_src_${stem}})
    else()
      list(APPEND objs ${VQ7_ARM_DIR}/${stem}.o)
    endif()
  endforeach()
  foreach(src IN LISTS sources)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    string(REGEX REPLACE "\\.(cpp|S)$" ".o" obj ${rel})
    set(obj ${VQ7_ARM_DIR}/test/${obj})
    get_property(made GLOBAL PROPERTY VQ7_ARM_TEST_OBJECTS)
    if(NOT obj IN_LIST made)
      vq7_arm_compile(${obj} ${src} -I${vq7_arm_testsrc} ${vq7_arm_testflags})
      set_property(GLOBAL APPEND PROPERTY VQ7_ARM_TEST_OBJECTS ${obj})
    endif()
    list(APPEND objs ${obj})
  endforeach()
  set(exe ${VQ7_ARM_DIR}/test/${name})
  add_custom_command(OUTPUT ${exe}
    COMMAND ${VQ7_ARM_CXX} ${vq7_arm_testflags} -o ${exe} ${objs}
    DEPENDS ${objs}
    COMMENT "Linking ARM test ${name}"
    VERBATIM)
  add_custom_target(thirdcfg_test_${name} ALL DEPENDS ${exe})
  if(VQ7_QEMU_ARM)
    add_test(NAME thirdcfg_${name} COMMAND ${VQ7_QEMU_ARM} -L ${VQ7_ARM_SYSROOT} ${exe} ${T_ARGS})
  else()
    add_test(NAME thirdcfg_${name}
      COMMAND sh -c "echo 'qemu-arm not found: the ARM test ${name} cannot run'; exit 77")
    set_tests_properties(thirdcfg_${name} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
  set_tests_properties(thirdcfg_${name} PROPERTIES TIMEOUT 120 LABELS thirdcfg)
  if(VQ7_SANITIZE)
    # the leak checker cannot run under qemu-user
    set_tests_properties(thirdcfg_${name} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
  endif()
  if(T_FIXTURE)
    set_tests_properties(thirdcfg_${name} PROPERTIES FIXTURES_REQUIRED ${T_FIXTURE})
  endif()
endfunction()

# Sources of the core that the harnesses take as they stand.
set(vq7_arm_core_fileaccess ${CMAKE_SOURCE_DIR}/x/fileaccess.cpp ${CMAKE_SOURCE_DIR}/common/qolstr.cpp)

vq7_arm_test(i286a SOURCES ${vq7_arm_testsrc}/i286a_test.cpp MODULES i286a)
vq7_arm_test(i286a_memory SOURCES ${vq7_arm_testsrc}/i286a_memory_test.cpp MODULES i286a i286a_memory)
vq7_arm_test(i286a_shift SOURCES ${vq7_arm_testsrc}/i286a_shift_test.cpp ${vq7_arm_testsrc}/i286a_shift_run.S
  MODULES i286a i286a_shift ARGS ${VQ7_ARM_DIR}/sftref.txt FIXTURE thirdcfg_sftref)
vq7_arm_test(sasiio SOURCES ${vq7_arm_testsrc}/cbus/sasiio_test.cpp ${vq7_arm_core_fileaccess}
  MODULES i286a cbus/sasiio ARGS ${VQ7_ARM_DIR}/test/sasiio_work)
vq7_arm_test(scrnbmp SOURCES ${vq7_arm_testsrc}/scrnbmp_test.cpp ${CMAKE_SOURCE_DIR}/common/bmpdata.cpp
  MODULES scrnbmp)
vq7_arm_test(fmtimer SOURCES ${vq7_arm_testsrc}/fmtimer_test.cpp MODULES fmtimer)
vq7_arm_test(oemtext SOURCES ${vq7_arm_testsrc}/x/oemtext_test.cpp MODULES x/oemtext)
vq7_arm_test(sdlkbd SOURCES ${vq7_arm_testsrc}/sdlkbd_test.cpp MODULES sdlkbd)
vq7_arm_test(mousemng SOURCES ${vq7_arm_testsrc}/mousemng_test.cpp MODULES mousemng)
vq7_arm_test(inputmng SOURCES ${vq7_arm_testsrc}/inputmng_test.cpp MODULES inputmng)
vq7_arm_test(taskmng SOURCES ${vq7_arm_testsrc}/taskmng_test.cpp MODULES taskmng sdlkbd mousemng)
