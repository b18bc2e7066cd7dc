# Source lists of the emulation core. Every .cpp below these folders belongs to
# the core; cpu386/ only to the IA-32 program, cpu80286/ only to the 80286 one.
# x/ext and x/misc (chip front ends, real-chip layer, serial and thread classes)
# and the file-access layer of x/ hold no GTK, SDL or X11 code and are part of it.
set(VQ7_SHARED_DIRS . common codecnv io mem bios vram font lio wab fdd diskimage
    generic sound cbus network x/ext x/misc)
set(VQ7_IA32_DIRS cpu386 io/pci)
set(VQ7_I286_DIRS cpu80286)


function(vq7_glob_dirs out)
  set(files "")
  foreach(d IN LISTS ARGN)
    if(d STREQUAL ".")
      file(GLOB f CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/*.cpp)
    else()
      file(GLOB_RECURSE f CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp ${CMAKE_SOURCE_DIR}/${d}/*.asm)
    endif()
    list(APPEND files ${f})
  endforeach()
  # io/pci belongs to the IA-32 program only
  if(NOT "io/pci" IN_LIST ARGN)
    list(FILTER files EXCLUDE REGEX "/io/pci/")
  endif()
  # ROM images assembled with nasm -f bin are embedded, not linked as objects
  list(FILTER files EXCLUDE REGEX "\\.bin\\.asm$")
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# vq7_core_library(name IA32|I286)
function(vq7_core_library name kind)
  vq7_glob_dirs(shared ${VQ7_SHARED_DIRS})
  vq7_glob_dirs(own ${VQ7_${kind}_DIRS})
  file(GLOB host CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/x/file*.cpp)
  add_library(${name} STATIC ${shared} ${own} ${host})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  if(kind STREQUAL "IA32")
    target_compile_definitions(${name} PUBLIC VQ7_IA32=1)
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/cpu386)
  else()
    target_compile_definitions(${name} PUBLIC VQ7_I286=1)
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/cpu80286)
  endif()
  set_target_properties(${name} PROPERTIES ASM_NASM_OBJECT_FORMAT elf64)
  # Every function of the core at the start of a 64-byte line, so that the
  # speed of the handlers and loops in it does not move with unrelated code
  # placed before it.
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:-falign-functions=64>)
  target_link_libraries(${name} PUBLIC ZLIB::ZLIB PkgConfig::LIBUSB PkgConfig::CRYPTO Threads::Threads m)
  get_property(roms GLOBAL PROPERTY VQ7_EMBEDDED_ROMS)
  foreach(rom IN LISTS roms)
    target_sources(${name} PRIVATE ${rom})
  endforeach()
endfunction()

# vq7_embed_binary(out_var symbol file): an object defining <symbol>_data and
# <symbol>_size (UINT32) for a file made at build time.
function(vq7_embed_binary out symbol file)
  set(asm ${CMAKE_BINARY_DIR}/generated/embed_${symbol}.asm)
  file(WRITE ${asm}.in
"section .rodata align=16
global ${symbol}_data
global ${symbol}_size
${symbol}_data:
incbin \"${file}\"
${symbol}_end:
align 4
${symbol}_size: dd ${symbol}_end - ${symbol}_data
section .note.GNU-stack noalloc noexec nowrite progbits
")
  configure_file(${asm}.in ${asm} COPYONLY)
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${file})
  set(${out} ${asm} PARENT_SCOPE)
endfunction()

# vq7_nasm_rom(symbol source.bin.asm [INCLUDES dir...]): assembles a flat binary
# with nasm -f bin at build time and embeds it in both cores as <symbol>_data.
function(vq7_nasm_rom symbol src)
  set(bin ${CMAKE_BINARY_DIR}/generated/${symbol}.bin)
  get_filename_component(srcdir ${CMAKE_SOURCE_DIR}/${src} DIRECTORY)
  add_custom_command(OUTPUT ${bin}
    # nasm lists included files only when it makes dependencies alone (-M)
    COMMAND nasm -f bin -I${srcdir}/ -M -MF ${bin}.d -MT ${bin} ${CMAKE_SOURCE_DIR}/${src}
    COMMAND nasm -f bin -I${srcdir}/ -o ${bin} ${CMAKE_SOURCE_DIR}/${src}
    DEPENDS ${CMAKE_SOURCE_DIR}/${src}
    DEPFILE ${bin}.d
    COMMENT "Assembling ${src}")
  add_custom_target(rom_${symbol} DEPENDS ${bin})
  vq7_embed_binary(asm ${symbol} ${bin})
  set_property(GLOBAL APPEND PROPERTY VQ7_EMBEDDED_ROMS ${asm})
  set_property(GLOBAL APPEND PROPERTY VQ7_ROM_TARGETS rom_${symbol})
endfunction()
