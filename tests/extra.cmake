# Extra CTest entries. Append your own; keep the others' lines.

# Short libFuzzer runs of the BMP and profile readers. They need clang++ with
# the fuzzer runtime; without it they are left out.
find_program(VQ7_CLANGXX NAMES clang++ clang++-14)
set(vq7_fuzz_ok FALSE)
if(VQ7_CLANGXX)
  set(probe ${CMAKE_BINARY_DIR}/fuzz/probe.cpp)
  file(WRITE ${probe} "#include <cstdint>\n#include <cstddef>\nextern \"C\" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }\n")
  execute_process(COMMAND ${VQ7_CLANGXX} -fsanitize=fuzzer,address ${probe} -o ${CMAKE_BINARY_DIR}/fuzz/probe
    RESULT_VARIABLE probe_rc OUTPUT_QUIET ERROR_QUIET)
  if(probe_rc EQUAL 0)
    set(vq7_fuzz_ok TRUE)
  endif()
endif()
if(vq7_fuzz_ok)
  file(GLOB vq7_fuzz_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/common/*.h ${CMAKE_SOURCE_DIR}/x/fileaccess.h)
  # vq7_fuzz(name harness sources...): the harness and the sources it tests,
  # built with clang, run for 5 seconds.
  function(vq7_fuzz name)
    set(exe ${CMAKE_BINARY_DIR}/fuzz/${name})
    set(srcs "")
    foreach(s IN LISTS ARGN)
      list(APPEND srcs ${CMAKE_SOURCE_DIR}/${s})
    endforeach()
    add_custom_command(OUTPUT ${exe}
      COMMAND ${VQ7_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
              -fno-sanitize-recover=undefined -I${CMAKE_SOURCE_DIR} -o ${exe} ${srcs}
      DEPENDS ${srcs} ${vq7_fuzz_headers}
      COMMENT "Building fuzzer ${name}")
    add_custom_target(${name} ALL DEPENDS ${exe})
    add_test(NAME ${name} COMMAND ${exe} -max_total_time=5 -rss_limit_mb=2048 -print_final_stats=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 60)
  endfunction()
  vq7_fuzz(fuzz_bmpdata tests/fuzz/fuzz_bmpdata.cpp common/bmpdata.cpp)
  vq7_fuzz(fuzz_profile tests/fuzz/fuzz_profile.cpp common/profile.cpp common/textfile.cpp
           common/mimpidef.cpp common/qolstr.cpp x/fileaccess.cpp)
  set(vq7_synth_fuzz_sources sound/morvelle/midimod.cpp sound/morvelle/midicfg.cpp sound/morvelle/midiinst.cpp
      sound/morvelle/midiout.cpp sound/morvelle/midivoice.cpp sound/morvelle/midimix.cpp
      sound/morvelle/miditables.cpp common/textfile.cpp common/lstarray.cpp common/qolstr.cpp
      x/fileaccess.cpp x/paths.cpp)
  vq7_fuzz(fuzz_synth_patch tests/fuzz/fuzz_synth_patch.cpp ${vq7_synth_fuzz_sources})
  vq7_fuzz(fuzz_synth_cfg tests/fuzz/fuzz_synth_cfg.cpp ${vq7_synth_fuzz_sources})
else()
  message(STATUS "clang++ with libFuzzer not found: fuzz tests left out")
endif()

# The committed character-code tables must be what the generator makes from
# this host's iconv.
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_FOUND)
  add_test(NAME codecnv_tables_current
    COMMAND ${CMAKE_COMMAND} -E env ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/codecnv/mktables.py
            ${CMAKE_BINARY_DIR}/codecnvtbl.cpp)
  add_test(NAME codecnv_tables_compare
    COMMAND ${CMAKE_COMMAND} -E compare_files ${CMAKE_BINARY_DIR}/codecnvtbl.cpp
            ${CMAKE_SOURCE_DIR}/codecnv/codecnvtbl.cpp)
  set_tests_properties(codecnv_tables_current PROPERTIES FIXTURES_SETUP codecnv_tables)
  set_tests_properties(codecnv_tables_compare PROPERTIES FIXTURES_REQUIRED codecnv_tables)
endif()

# Single-step samples of a hardware 80286 in real mode, run on the IA-32 core
# with the flags mask of each file (left out when the samples are absent).
set(vq7_i286real ${CMAKE_SOURCE_DIR}/../shared/testdata/cpu/i286-real)
if(EXISTS ${vq7_i286real}/masks.txt)
  file(STRINGS ${vq7_i286real}/masks.txt vq7_i286real_masks)
  foreach(line IN LISTS vq7_i286real_masks)
    if(line MATCHES "^([^ ]+) ([0-9A-Fa-f]+)")
      set(stem ${CMAKE_MATCH_1})
      add_test(NAME cpustep_ia32_i286real_${stem}
        COMMAND ${CMAKE_COMMAND} -DCPUSTEP=$<TARGET_FILE:cpustep> -DFILE=${vq7_i286real}/${stem}.json.gz
                -DSTEM=${stem} -DMASK=${CMAKE_MATCH_2} -DKNOWN=${CMAKE_SOURCE_DIR}/tests/cpu386/cpustep_known.txt
                -P ${CMAKE_SOURCE_DIR}/tests/cpu386/cpustep_check.cmake)
      set_tests_properties(cpustep_ia32_i286real_${stem} PROPERTIES TIMEOUT 120)
    endif()
  endforeach()
endif()

# Sound: OPNA synthesis speed, reported in seconds of sound per host second.
add_executable(bench_sound_opna ${CMAKE_SOURCE_DIR}/tests/bench/sound_opna.cpp)
target_link_libraries(bench_sound_opna PRIVATE vq7headless_ia32 vq7core_ia32)
add_test(NAME bench_sound_opna COMMAND bench_sound_opna)
set_tests_properties(bench_sound_opna PROPERTIES LABELS bench TIMEOUT 300)

# Speed of the IA-32 core (Google Benchmark): built by the normal build, not a
# test; run build/bin/bench_cpu386 by hand.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(bench_cpu386 ${CMAKE_SOURCE_DIR}/tests/bench/cpu386_bench.cpp)
  target_link_libraries(bench_cpu386 PRIVATE vq7headless_ia32 vq7core_ia32 benchmark::benchmark)
  # Soft-float kit throughput; run build/bin/bench_softfloat by hand.
  add_executable(bench_softfloat ${CMAKE_SOURCE_DIR}/tests/bench/softfloat_bench.cpp)
  target_link_libraries(bench_softfloat PRIVATE vq7core_ia32 benchmark::benchmark)
  # x87 sets in a guest loop; run build/bin/bench_fpu by hand.
  add_executable(bench_fpu ${CMAKE_SOURCE_DIR}/tests/bench/fpu_bench.cpp)
  target_link_libraries(bench_fpu PRIVATE vq7headless_ia32 vq7core_ia32 benchmark::benchmark)
  # OPL generators, one second of all channels per iteration; run
  # build/bin/bench_sound_opl by hand.
  add_executable(bench_sound_opl ${CMAKE_SOURCE_DIR}/tests/bench/sound_opl_bench.cpp)
  target_link_libraries(bench_sound_opl PRIVATE vq7core_ia32 benchmark::benchmark)
endif()

# Headless runner: a few frames of each machine from the default configuration.
add_test(NAME vq7headless_frames COMMAND vq7headless --frames 30 --log-port 0x77)
set_tests_properties(vq7headless_frames PROPERTIES TIMEOUT 120
  PASS_REGULAR_EXPRESSION "port=0x0077 value=0x[0-9A-F][0-9A-F] clock=[0-9]+")
add_test(NAME vq7headless_i286_frames COMMAND vq7headless --program i286 --frames 30 --log-port 0x77)
set_tests_properties(vq7headless_i286_frames PROPERTIES TIMEOUT 120
  PASS_REGULAR_EXPRESSION "port=0x0077 value=0x[0-9A-F][0-9A-F] clock=[0-9]+")
add_test(NAME vq7headless_bad_option COMMAND vq7headless --frames x)
set_tests_properties(vq7headless_bad_option PROPERTIES WILL_FAIL TRUE)
# Its checks of its own arguments and inputs, case by case.
add_test(NAME vq7headless_args
  COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vq7headless> -DWORK=${CMAKE_BINARY_DIR}/vq7headless_args
          -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/vq7headless/args_test.cmake)
set_tests_properties(vq7headless_args PROPERTIES TIMEOUT 600)

# Display: host time to compose a full frame (a report, not a timed test).
add_executable(bench_display_compose ${CMAKE_CURRENT_SOURCE_DIR}/bench/display_compose.cpp)
target_link_libraries(bench_display_compose PRIVATE vq7headless_ia32 vq7core_ia32)
add_test(NAME bench_display_compose COMMAND bench_display_compose)

# Accelerator: host time of a full-screen blit copy and of a 16-bit frame
# (fails past 2 ms and 3 ms in a build without sanitizers).
add_executable(bench_wab ${CMAKE_CURRENT_SOURCE_DIR}/bench/wab_bench.cpp)
target_link_libraries(bench_wab PRIVATE vq7headless_ia32 vq7core_ia32)
add_test(NAME bench_wab COMMAND bench_wab)

# Single-step samples on the 80286 core (i286-real, run to the HLT) and on its
# V30 variant (i8086, one instruction), through 'cpustep --core i286|v30', with
# the flags mask of each file (left out when the samples are absent).
foreach(set IN ITEMS "i286;i286-real;ON" "v30;i8086;OFF")
  list(GET set 0 core)
  list(GET set 1 folder)
  list(GET set 2 untilhlt)
  set(dir ${CMAKE_SOURCE_DIR}/../shared/testdata/cpu/${folder})
  if(NOT EXISTS ${dir}/masks.txt)
    continue()
  endif()
  string(REPLACE "-" "" tag ${folder})
  file(STRINGS ${dir}/masks.txt masks)
  foreach(line IN LISTS masks)
    if(line MATCHES "^([^ ]+) ([0-9A-Fa-f]+)")
      set(stem ${CMAKE_MATCH_1})
      add_test(NAME cpustep_${core}_${tag}_${stem}
        COMMAND ${CMAKE_COMMAND} -DCPUSTEP=$<TARGET_FILE:cpustep> -DCORE=${core} -DUNTILHLT=${untilhlt}
                -DFILE=${dir}/${stem}.json.gz -DSTEM=${stem} -DMASK=${CMAKE_MATCH_2}
                -DKNOWN=${CMAKE_SOURCE_DIR}/tests/cpu80286/cpustep_${core}_known.txt
                -P ${CMAKE_SOURCE_DIR}/tests/cpu80286/cpustep_check.cmake)
      set_tests_properties(cpustep_${core}_${tag}_${stem} PROPERTIES TIMEOUT 120)
    endif()
  endforeach()
endforeach()

# Storage: short libFuzzer runs of the floppy and hard-disk image readers,
# seeded with the small valid images that test_diskimage writes.
if(vq7_fuzz_ok)
  set(vq7_storage_corpus ${CMAKE_BINARY_DIR}/fuzz/storage_corpus)
  add_test(NAME fuzz_storage_corpus COMMAND test_diskimage --gtest_filter=FuzzCorpus.*)
  set_tests_properties(fuzz_storage_corpus PROPERTIES
    ENVIRONMENT VQ7_FUZZ_CORPUS=${vq7_storage_corpus} FIXTURES_SETUP storage_corpus)
  file(GLOB vq7_storage_fuzz_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/diskimage/*.h
       ${CMAKE_SOURCE_DIR}/diskimage/fd/*.h ${CMAKE_SOURCE_DIR}/fdd/*.h ${CMAKE_SOURCE_DIR}/io/fdc.h
       ${CMAKE_SOURCE_DIR}/x/fileaccess.h ${CMAKE_SOURCE_DIR}/common/byteorder.h)
  file(GLOB vq7_storage_fd_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/diskimage/fd/*.cpp)
  set(vq7_storage_fuzz_floppy tests/fuzz/fuzz_floppy.cpp diskimage/fddfile.cpp diskimage/imgio.cpp
      x/fileaccess.cpp common/qolstr.cpp)
  set(vq7_storage_fuzz_harddisk tests/fuzz/fuzz_harddisk.cpp fdd/sxsi.cpp fdd/sxsihdd.cpp fdd/sxsihdd_nvl.cpp diskimage/imgio.cpp
      x/fileaccess.cpp common/qolstr.cpp)
  foreach(kind IN ITEMS floppy harddisk)
    set(exe ${CMAKE_BINARY_DIR}/fuzz/fuzz_${kind})
    set(srcs "")
    foreach(s IN LISTS vq7_storage_fuzz_${kind})
      list(APPEND srcs ${CMAKE_SOURCE_DIR}/${s})
    endforeach()
    if(kind STREQUAL "floppy")
      list(APPEND srcs ${vq7_storage_fd_sources})
    endif()
    add_custom_command(OUTPUT ${exe}
      COMMAND ${VQ7_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
              -fno-sanitize-recover=undefined -DVQ7_IA32=1 -I${CMAKE_SOURCE_DIR} -I${CMAKE_SOURCE_DIR}/cpu386
              -o ${exe} ${srcs}
      DEPENDS ${srcs} ${vq7_storage_fuzz_headers}
      COMMENT "Building fuzzer fuzz_${kind}")
    add_custom_target(fuzz_${kind} ALL DEPENDS ${exe})
    add_test(NAME fuzz_${kind} COMMAND ${exe} -max_total_time=5 -max_len=140000 -rss_limit_mb=2048
             -print_final_stats=1 ${vq7_storage_corpus}/${kind})
    set_tests_properties(fuzz_${kind} PROPERTIES TIMEOUT 90 FIXTURES_REQUIRED storage_corpus)
  endforeach()
endif()

# CD images: one short libFuzzer run per reader (the harness is built once per
# reader), seeded with the small valid images that test_diskimage_cd writes.
if(vq7_fuzz_ok)
  set(vq7_cd_corpus ${CMAKE_BINARY_DIR}/fuzz/cd_corpus)
  add_test(NAME fuzz_cd_corpus COMMAND test_diskimage_cd --gtest_filter=CdFuzzCorpus.*)
  set_tests_properties(fuzz_cd_corpus PROPERTIES
    ENVIRONMENT VQ7_FUZZ_CORPUS=${vq7_cd_corpus} FIXTURES_SETUP cd_corpus)
  file(GLOB vq7_cd_fuzz_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/diskimage/*.h
       ${CMAKE_SOURCE_DIR}/diskimage/cd/*.h ${CMAKE_SOURCE_DIR}/fdd/*.h ${CMAKE_SOURCE_DIR}/cbus/ideio.h
       ${CMAKE_SOURCE_DIR}/x/fileaccess.h ${CMAKE_SOURCE_DIR}/common/*.h)
  file(GLOB vq7_cd_fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/diskimage/cd/*.cpp)
  foreach(s IN ITEMS tests/fuzz/fuzz_cd_image.cpp fdd/sxsi.cpp fdd/sxsihdd.cpp fdd/sxsihdd_nvl.cpp fdd/sxsicd.cpp
          diskimage/cddfile.cpp diskimage/imgio.cpp x/fileaccess.cpp common/qolstr.cpp common/textfile.cpp)
    list(APPEND vq7_cd_fuzz_sources ${CMAKE_SOURCE_DIR}/${s})
  endforeach()
  set(vq7_cd_fuzz_index 0)
  foreach(kind IN ITEMS iso cue ccd mds nrg)
    set(exe ${CMAKE_BINARY_DIR}/fuzz/fuzz_cd_${kind})
    add_custom_command(OUTPUT ${exe}
      COMMAND ${VQ7_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
              -fno-sanitize-recover=undefined -DVQ7_IA32=1 -DVQ7_CDFUZZ_KIND=${vq7_cd_fuzz_index}
              -I${CMAKE_SOURCE_DIR} -I${CMAKE_SOURCE_DIR}/cpu386 -o ${exe} ${vq7_cd_fuzz_sources}
      DEPENDS ${vq7_cd_fuzz_sources} ${vq7_cd_fuzz_headers}
      COMMENT "Building fuzzer fuzz_cd_${kind}")
    add_custom_target(fuzz_cd_${kind} ALL DEPENDS ${exe})
    add_test(NAME fuzz_cd_${kind} COMMAND ${exe} -max_total_time=5 -max_len=140000 -rss_limit_mb=2048
             -print_final_stats=1 ${vq7_cd_corpus}/${kind})
    set_tests_properties(fuzz_cd_${kind} PROPERTIES TIMEOUT 90 FIXTURES_REQUIRED cd_corpus)
    math(EXPR vq7_cd_fuzz_index "${vq7_cd_fuzz_index} + 1")
  endforeach()
endif()

# The text screen of vq7headless after a power-on without ROM files or disks.
add_test(NAME bios_vq7headless_text
  COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:vq7headless> -DOUT=${CMAKE_BINARY_DIR}/bios_vq7headless_text
          -P ${CMAKE_CURRENT_SOURCE_DIR}/bios/vq7headless_text.cmake)
set_tests_properties(bios_vq7headless_text PROPERTIES TIMEOUT 120)

# The Japanese TrueType font the font tests draw from; scripts/install-deps.sh
# installs it, so a test fails when it is missing.
set(VQ7_IPAGOTHIC /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf)

# Front end: the real program in an X server (window, picture, a key reaching
# the guest, host sound through SDL's disk driver, configuration file, font
# bitmap from the host TrueType font and the text drawn with it). Left out
# without the X tools.
find_program(VQ7_XVFB_RUN xvfb-run)
find_program(VQ7_XDOTOOL xdotool)
find_program(VQ7_XWININFO xwininfo)
find_program(VQ7_IMPORT import)
find_package(Python3 COMPONENTS Interpreter QUIET)
# The X server of each window test. -noreset: by default it resets when its
# last client leaves, and a program connecting during that reset is refused
# ("cannot open display"), as happens when one start follows another.
# -r: no key repeat, which would type a key twice when the sender of a key
# press is held up before its release under load.
set(VQ7_GUI_XSERVER ${VQ7_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -noreset -r")
if(VQ7_XVFB_RUN AND VQ7_XDOTOOL AND VQ7_XWININFO AND VQ7_IMPORT AND Python3_FOUND)
  set(vq7_keyboot ${CMAKE_BINARY_DIR}/gui/keyboot.bin)
  add_custom_command(OUTPUT ${vq7_keyboot}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gui
    COMMAND nasm -f bin -o ${vq7_keyboot} ${CMAKE_SOURCE_DIR}/tests/gui/keyboot.asm
    DEPENDS ${CMAKE_SOURCE_DIR}/tests/gui/keyboot.asm
    COMMENT "Assembling the window test's boot sector")
  add_custom_target(gui_keyboot ALL DEPENDS ${vq7_keyboot})
  foreach(prog IN ITEMS xvq71zel xvq7zel)
    add_test(NAME gui_${prog}
      COMMAND ${VQ7_GUI_XSERVER}
              ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/gui/gui_test.py
              $<TARGET_FILE:${prog}> ${vq7_keyboot} ${VQ7_IPAGOTHIC})
    set_tests_properties(gui_${prog} PROPERTIES TIMEOUT 600 LABELS gui)
    add_test(NAME gui_dialogs_${prog}
      COMMAND ${VQ7_GUI_XSERVER}
              ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/gui/dialog_test.py
              $<TARGET_FILE:${prog}>)
    set_tests_properties(gui_dialogs_${prog} PROPERTIES TIMEOUT 600 LABELS gui)
  endforeach()
  # The key display and the software keyboard from the menu, a click on a
  # key reaching the guest, their positions kept in the configuration file.
  add_test(NAME gui_toolwin
    COMMAND ${VQ7_GUI_XSERVER}
            ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/gui/toolwin_test.py
            $<TARGET_FILE:xvq71zel> ${vq7_keyboot} ${VQ7_IPAGOTHIC})
  set_tests_properties(gui_toolwin PROPERTIES TIMEOUT 300 LABELS gui)
  # The accelerator's own window (MULTIWND): its size, picture and kept
  # position, with and without MULTHREAD; none with MULTIWND off.
  add_test(NAME gui_wabwnd
    COMMAND ${VQ7_GUI_XSERVER}
            ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/gui/wabwnd_test.py
            $<TARGET_FILE:xvq71zel> ${VQ7_GUEST_DIR}/wab/wabdraw.bin)
  set_tests_properties(gui_wabwnd PROPERTIES TIMEOUT 400 LABELS gui)
else()
  message(STATUS "xvfb-run, xdotool, xwininfo or ImageMagick's import not found: window tests left out")
endif()

# Front end: the pure parts of x/ (configuration tables, pacing, key tables,
# screen geometry) are compiled into test_x; the sound buffers and the
# configuration reader come with the headless host.
if(TARGET test_x)
  target_sources(test_x PRIVATE
    ${CMAKE_SOURCE_DIR}/x/wabwinini.cpp
    ${CMAKE_SOURCE_DIR}/x/kbdtbl.cpp ${CMAKE_SOURCE_DIR}/x/kbdmng.cpp ${CMAKE_SOURCE_DIR}/x/framepace.cpp
    ${CMAKE_SOURCE_DIR}/x/scrngeom.cpp ${CMAKE_SOURCE_DIR}/x/drawmng.cpp)
endif()
# The tool-window surfaces' row padding.
if(TARGET test_toolwin)
  target_sources(test_toolwin PRIVATE ${CMAKE_SOURCE_DIR}/x/drawmng.cpp)
endif()

# Front end: the font manager on its own (the headless host has one too).
add_executable(test_x_fontmng ${CMAKE_SOURCE_DIR}/tests/x/fontmng_test.cc
  ${CMAKE_SOURCE_DIR}/x/fontmng.cpp ${CMAKE_SOURCE_DIR}/common/qolstr.cpp)
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/x/fontmng_test.cc PROPERTIES LANGUAGE CXX)
target_include_directories(test_x_fontmng PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(test_x_fontmng PRIVATE PkgConfig::SDL PkgConfig::SDLTTF GTest::gtest GTest::gtest_main)
gtest_discover_tests(test_x_fontmng DISCOVERY_TIMEOUT 60
  PROPERTIES TIMEOUT 120 ENVIRONMENT "VQ7_TEST_TTF=${VQ7_IPAGOTHIC}")

# Display with the front end's font manager: "font.tmp" drawn from the IPA
# Gothic font, and redrawn when its font changes. The headless host's own
# font manager (no fonts) is left out.
set(vq7_fonthost_sources ${headless_sources})
list(FILTER vq7_fonthost_sources EXCLUDE REGEX "/headless_font\\.cpp$")
set(vq7_fonthost_tests ${CMAKE_SOURCE_DIR}/tests/font/fontgen_test.cc ${CMAKE_SOURCE_DIR}/tests/font/fonttmp_test.cc)
add_executable(test_font_host ${vq7_fonthost_tests} ${CMAKE_SOURCE_DIR}/x/fontmng.cpp ${vq7_fonthost_sources})
set_source_files_properties(${vq7_fonthost_tests} PROPERTIES LANGUAGE CXX)
target_include_directories(test_font_host PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tools/headless)
target_link_libraries(test_font_host PRIVATE vq7core_ia32 PkgConfig::SDL PkgConfig::SDLTTF GTest::gtest
  GTest::gtest_main ZLIB::ZLIB)
gtest_discover_tests(test_font_host DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

# Speed of the 80286 and V30 cores (Google Benchmark): built by the normal
# build, not a test; run build/bin/bench_cpu80286 by hand.
if(benchmark_FOUND)
  add_executable(bench_cpu80286 ${CMAKE_SOURCE_DIR}/tests/bench/cpu80286_bench.cpp)
  target_link_libraries(bench_cpu80286 PRIVATE vq7headless_i286 vq7core_i286 benchmark::benchmark)
endif()

# cpustep's whole-program mode on the project's processor test ROM: the
# stages on port 80h and the values read on port E9h, then a halt.
add_test(NAME cpustep_ia32_rom
  COMMAND cpustep --core ia32 --rom ${VQ7_GUEST_DIR}/cpu386_pm/romtest.bin --log-port 0x80 --log-port 0xe9)
set_tests_properties(cpustep_ia32_rom PROPERTIES TIMEOUT 120 PASS_REGULAR_EXPRESSION
  "port=0x0080 value=0x01\nport=0x00E9 value=0xAA\nport=0x00E9 value=0x55\nport=0x0080 value=0x02\nport=0x00E9 value=0xCC\nport=0x0080 value=0x03\nport=0x0080 value=0x04\nport=0x0080 value=0x05\nport=0x00E9 value=0x44\nport=0x0080 value=0x06\nport=0x0080 value=0x07\nport=0x0080 value=0x08\nport=0x0080 value=0xAA\ninstructions=[0-9]+ halted\neax=")

# The processor test runners isolate the processor: every port read gives FFh
# whatever its width and port, for each core; FLAGS from a sample pass
# through the core's own POPF masking (no bit 15 on the IA-32 core).
foreach(core IN ITEMS ia32 i286 v30)
  set(mask 0xffff)
  if(core STREQUAL "v30")
    set(mask 0x0fff)    # the V30 reports FLAGS bits 12-15 set, as its PUSHF
  endif()
  add_test(NAME cpustep_${core}_ports
    COMMAND cpustep --core ${core} --until-hlt --flags-mask ${mask} ${CMAKE_SOURCE_DIR}/tests/tools/common/cpustep_ports.json)
endforeach()
foreach(core IN ITEMS ia32 i286)
  add_test(NAME cpustep_${core}_sample_flags
    COMMAND cpustep --core ${core} --until-hlt ${CMAKE_SOURCE_DIR}/tests/tools/common/cpustep_flags.json)
endforeach()
add_test(NAME cpustep_ia32_rom_ports
  COMMAND cpustep --core ia32 --rom ${VQ7_GUEST_DIR}/cpu386_pm/romports.bin --log-port 0xe9)
set_tests_properties(cpustep_ia32_rom_ports PROPERTIES TIMEOUT 60 PASS_REGULAR_EXPRESSION
  "^port=0x00E9 value=0xFF\nport=0x00E9 value=0x12\ninstructions=[0-9]+ halted\n")

# Save states: host time to save and load a machine with 64 MB of extended
# memory (a report, not a timed test).
add_executable(bench_statsave ${CMAKE_SOURCE_DIR}/tests/bench/statsave_bench.cpp)
target_link_libraries(bench_statsave PRIVATE vq7headless_ia32 vq7core_ia32)
add_test(NAME bench_statsave COMMAND bench_statsave ${CMAKE_BINARY_DIR}/bench_statsave.sav)
set_tests_properties(bench_statsave PROPERTIES LABELS bench TIMEOUT 300)

# Save states: a libFuzzer run of the state reader in a whole machine (the
# IA-32 core and the headless host, each source compiled by clang), seeded
# with the saves test_statsave writes.
if(vq7_fuzz_ok AND TARGET test_statsave)
  set(vq7_statsave_corpus ${CMAKE_BINARY_DIR}/fuzz/statsave_corpus)
  add_test(NAME fuzz_statsave_corpus COMMAND test_statsave --gtest_filter=StateFile.FuzzCorpus)
  set_tests_properties(fuzz_statsave_corpus PROPERTIES
    ENVIRONMENT VQ7_FUZZ_CORPUS=${vq7_statsave_corpus} FIXTURES_SETUP statsave_corpus)
  get_target_property(vq7_st_core vq7core_ia32 SOURCES)
  set(vq7_st_cpp ${vq7_st_core})
  list(FILTER vq7_st_cpp INCLUDE REGEX "\\.cpp$")
  set(vq7_st_host ${headless_sources} ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_statsave.cpp)
  set(vq7_st_asm ${vq7_st_core})
  list(FILTER vq7_st_asm INCLUDE REGEX "\\.asm$")
  set(vq7_st_incs -I${CMAKE_SOURCE_DIR} -I${CMAKE_BINARY_DIR}/generated -I${CMAKE_SOURCE_DIR}/cpu386
      -I${CMAKE_SOURCE_DIR}/tests/tools/headless)
  foreach(d IN LISTS LIBUSB_INCLUDE_DIRS)
    list(APPEND vq7_st_incs -isystem ${d})
  endforeach()
  # the core goes into an archive, so the link takes only what is called, as
  # the core library does
  set(vq7_st_objs "")
  set(vq7_st_coreobjs "")
  foreach(src IN LISTS vq7_st_cpp vq7_st_asm vq7_st_host)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    string(REGEX REPLACE "[/.]" "_" stem ${rel})
    set(obj ${CMAKE_BINARY_DIR}/fuzz/statsave_objs/${stem}.o)
    if(src MATCHES "\\.asm$")
      add_custom_command(OUTPUT ${obj}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz/statsave_objs
        COMMAND nasm -f elf64 -o ${obj} ${src}
        DEPENDS ${src} vq7core_ia32)
    else()
      add_custom_command(OUTPUT ${obj}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz/statsave_objs
        COMMAND ${VQ7_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer-no-link,address,undefined
                -fno-sanitize-recover=undefined -DVQ7_IA32=1 ${vq7_st_incs} -MD -MF ${obj}.d -c ${src} -o ${obj}
        DEPENDS ${src}
        DEPFILE ${obj}.d)
    endif()
    if(src IN_LIST vq7_st_cpp)
      list(APPEND vq7_st_coreobjs ${obj})
    else()
      list(APPEND vq7_st_objs ${obj})
    endif()
  endforeach()
  set(lib ${CMAKE_BINARY_DIR}/fuzz/statsave_core.a)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${lib}
    COMMAND ${CMAKE_AR} qc ${lib} ${vq7_st_coreobjs}
    COMMAND ${CMAKE_RANLIB} ${lib}
    DEPENDS ${vq7_st_coreobjs})
  set(exe ${CMAKE_BINARY_DIR}/fuzz/fuzz_statsave)
  add_custom_command(OUTPUT ${exe}
    COMMAND ${VQ7_CLANGXX} -fsanitize=fuzzer,address,undefined -o ${exe} ${vq7_st_objs} ${lib}
            -lz -lusb-1.0 -lcrypto -lpthread -lm
    DEPENDS ${vq7_st_objs} ${lib}
    COMMENT "Linking fuzzer fuzz_statsave")
  add_custom_target(fuzz_statsave ALL DEPENDS ${exe})
  # a state holds the memory of its machine, some 9 MB: inputs may be that
  # long, so that the seeds are not cut to libFuzzer's usual 1 MB
  add_test(NAME fuzz_statsave COMMAND ${exe} -max_total_time=5 -max_len=16777216 -rss_limit_mb=2048
           -print_final_stats=1 ${vq7_statsave_corpus})
  set_tests_properties(fuzz_statsave PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED statsave_corpus)
endif()

# Storage: host time of reading 64 MB through INT 1Bh in the guest (Google
# Benchmark): built by the normal build, not a test; run build*/bin/bench_storage.
if(benchmark_FOUND)
  add_executable(bench_storage ${CMAKE_SOURCE_DIR}/tests/bench/storage_bench.cpp)
  add_dependencies(bench_storage guest_programs)
  target_link_libraries(bench_storage PRIVATE vq7headless_ia32 vq7core_ia32 benchmark::benchmark)
  target_compile_definitions(bench_storage PRIVATE VQ7_GUEST_DIR="${VQ7_GUEST_DIR}")
endif()

# SIMD instructions per host second in guest loops; run build*/bin/bench_simd
# by hand.
if(benchmark_FOUND)
  add_executable(bench_simd ${CMAKE_SOURCE_DIR}/tests/bench/simd_bench.cpp)
  target_link_libraries(bench_simd PRIVATE vq7headless_ia32 vq7core_ia32 benchmark::benchmark)
endif()

# SIMD: the tests compare with the host's own SSE4.2 instructions.
if(TARGET test_simd)
  target_compile_options(test_simd PRIVATE -msse4.2 -mpopcnt)
endif()

# Alternative FM generator and software MIDI synthesizer speed (Google
# Benchmark): built by the normal build, not a test; run bin/bench_sound_altfm.
if(benchmark_FOUND)
  add_executable(bench_sound_altfm ${CMAKE_SOURCE_DIR}/tests/bench/sound_altfm_bench.cpp)
  target_link_libraries(bench_sound_altfm PRIVATE vq7headless_ia32 vq7core_ia32 benchmark::benchmark)
endif()

# Outside disk library: stand-in libraries built from tests/nvl/nvlstub.cc
# (one with every entry point, one without the image maker "_7") that
# test_nvl loads by their absolute paths.
if(TARGET test_nvl)
  foreach(variant IN ITEMS full no7)
    add_library(nvlstub_${variant} MODULE ${CMAKE_SOURCE_DIR}/tests/nvl/nvlstub.cc)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/nvl/nvlstub.cc PROPERTIES LANGUAGE CXX)
    set_target_properties(nvlstub_${variant} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/nvl)
    add_dependencies(test_nvl nvlstub_${variant})
  endforeach()
  target_compile_definitions(nvlstub_no7 PRIVATE NVLSTUB_NO7=1)
  target_compile_definitions(test_nvl PRIVATE NVLSTUB_FULL="$<TARGET_FILE:nvlstub_full>"
    NVLSTUB_NO7="$<TARGET_FILE:nvlstub_no7>")
endif()

# Front end: the new-disk and host-drive dialogs, driven from their menu
# items; screenshots of each dialog go to gui/storage_dialogs/ for review.
if(VQ7_XVFB_RUN AND VQ7_XDOTOOL AND VQ7_XWININFO AND VQ7_IMPORT AND Python3_FOUND)
  foreach(prog IN ITEMS xvq71zel xvq7zel)
    add_test(NAME gui_storage_dialogs_${prog}
      COMMAND ${VQ7_GUI_XSERVER}
              ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/gui/storage_dialogs_test.py
              $<TARGET_FILE:${prog}> ${CMAKE_BINARY_DIR}/gui/storage_dialogs)
    set_tests_properties(gui_storage_dialogs_${prog} PROPERTIES TIMEOUT 600 LABELS gui)
  endforeach()
endif()

# Front end, with the disk-writing guest: a state saved from the Stat menu
# loads after a restart given no disks, and the resume state brings the
# machine back at the next start (resume); a state loaded in a run started
# elsewhere keeps its relatively named disks through Emulate > Reset, and the
# hard disk is configured at exit (loadreset).
if(VQ7_XVFB_RUN AND VQ7_XDOTOOL AND VQ7_XWININFO AND VQ7_IMPORT AND Python3_FOUND)
  foreach(check IN ITEMS resume loadreset)
    foreach(prog IN ITEMS xvq71zel xvq7zel)
      add_test(NAME gui_${check}_${prog}
        COMMAND ${VQ7_GUI_XSERVER}
                ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/gui/${check}_test.py
                $<TARGET_FILE:${prog}> ${VQ7_GUEST_DIR}/statsave/diskwriter.bin)
      set_tests_properties(gui_${check}_${prog} PROPERTIES TIMEOUT 600 LABELS gui)
    endforeach()
  endforeach()
endif()

# Front end: settings dialogs and message boxes stay transient for the main
# window, centred on it and with the keyboard, also after a click on it.
if(VQ7_XVFB_RUN AND VQ7_XDOTOOL AND VQ7_XWININFO AND VQ7_IMPORT AND Python3_FOUND)
  foreach(prog IN ITEMS xvq71zel xvq7zel)
    add_test(NAME gui_modal_${prog}
      COMMAND ${VQ7_GUI_XSERVER}
              ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/gui/modal_test.py $<TARGET_FILE:${prog}>)
    set_tests_properties(gui_modal_${prog} PROPERTIES TIMEOUT 600 LABELS gui)
  endforeach()
endif()

# Front end: the usage text without an X display.
foreach(prog IN ITEMS xvq71zel xvq7zel)
  add_test(NAME x_help_nodisplay_${prog}
    COMMAND ${CMAKE_COMMAND} -DPROG=$<TARGET_FILE:${prog}> -DHOME=${CMAKE_BINARY_DIR}/x_help_nodisplay/${prog}
            -P ${CMAKE_SOURCE_DIR}/tests/x/help_nodisplay.cmake)
  set_tests_properties(x_help_nodisplay_${prog} PROPERTIES TIMEOUT 60 LABELS program
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endforeach()

# Front end: the first screen drawn from the font scripts/link-font.sh links,
# the picture under menus and moved dialogs, the DebugSS menu's visibility.
if(VQ7_XVFB_RUN AND VQ7_XDOTOOL AND VQ7_XWININFO AND VQ7_IMPORT AND Python3_FOUND)
  foreach(prog IN ITEMS xvq71zel xvq7zel)
    add_test(NAME gui_screen_${prog}
      COMMAND ${VQ7_GUI_XSERVER}
              ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/gui/screen_test.py
              $<TARGET_FILE:${prog}> ${CMAKE_SOURCE_DIR}/scripts/link-font.sh)
    set_tests_properties(gui_screen_${prog} PROPERTIES TIMEOUT 600 LABELS gui)
  endforeach()
endif()

# Set-up: the package installer's choices, against stand-ins for apt and dpkg.
add_test(NAME scripts_install_deps
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/scripts/install_deps_test.sh ${CMAKE_SOURCE_DIR}/scripts/install-deps.sh)

# Every test program and test tool, without the window programs and the
# benchmarks: what the second compiler's build in scripts/test.sh makes.
add_custom_target(headless_checks)
get_property(vq7_tests_targets DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
foreach(t IN LISTS vq7_tests_targets)
  get_target_property(type ${t} TYPE)
  if(type STREQUAL "EXECUTABLE" AND NOT t MATCHES "^bench_")
    add_dependencies(headless_checks ${t})
  endif()
endforeach()
