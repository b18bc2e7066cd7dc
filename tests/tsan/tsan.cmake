# test_tsan: the modules that run threads of their own, with stand-ins for the
# machine services they call, so that a ThreadSanitizer build needs only these
# sources. Its tests are named tsan.*; scripts/test.sh runs them in build-tsan.
if(NOT VQ7_TSAN)
  return()
endif()
set(vq7_tsan_sources
  ${CMAKE_SOURCE_DIR}/network/net.cpp
  ${CMAKE_SOURCE_DIR}/network/lgy98.cpp
  ${CMAKE_SOURCE_DIR}/network/lgy98seq.cpp
  ${CMAKE_SOURCE_DIR}/common/profile.cpp ${CMAKE_SOURCE_DIR}/common/textfile.cpp
  ${CMAKE_SOURCE_DIR}/common/mimpidef.cpp ${CMAKE_SOURCE_DIR}/common/qolstr.cpp
  ${CMAKE_SOURCE_DIR}/x/fileaccess.cpp)
# the real-chip layer: every source of its folders
file(GLOB_RECURSE vq7_tsan_realchip CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/x/misc/*.cpp
  ${CMAKE_SOURCE_DIR}/x/ext/usbchip/*.cpp ${CMAKE_SOURCE_DIR}/x/ext/serchip/*.cpp
  ${CMAKE_SOURCE_DIR}/x/ext/external*.cpp ${CMAKE_SOURCE_DIR}/x/ext/usbchipif.cpp
  ${CMAKE_SOURCE_DIR}/x/ext/serchipif.cpp)
list(APPEND vq7_tsan_sources ${vq7_tsan_realchip})
file(GLOB vq7_tsan_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/../realchip/*.cpp)
add_executable(test_tsan ${vq7_tsan_sources} ${vq7_tsan_tests})
target_include_directories(test_tsan PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_compile_definitions(test_tsan PRIVATE VQ7_IA32=1 VQ7_BINARY_DIR="${CMAKE_BINARY_DIR}")
target_link_libraries(test_tsan PRIVATE GTest::gtest GTest::gtest_main PkgConfig::LIBUSB Threads::Threads)
gtest_discover_tests(test_tsan TEST_PREFIX "tsan." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS tsan)
