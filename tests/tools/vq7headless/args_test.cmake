# The headless runner's checks of its own arguments and inputs: each case runs
# it once and looks at its exit status and its message. A run that hangs ends
# at the time limit and fails its case.
#   cmake -DTOOL=<vq7headless> -DWORK=<scratch folder> -P args_test.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/folder)
execute_process(COMMAND mkfifo ${WORK}/fifo RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mkfifo failed")
endif()
file(WRITE ${WORK}/empty.cfg "")
file(WRITE ${WORK}/missinghdd.cfg "[Vornhallowmarzel_IA32]\nHDD1FILE = ${WORK}/nothere.hdi\n")
string(REPEAT "a" 5000 long)
file(WRITE ${WORK}/longhdd.cfg "[Vornhallowmarzel_IA32]\nHDD1FILE = /${long}.hdi\n")

set(failed "")

# run(name ok|fail stderr-regex args...); with FULL set the files the runner
# writes cannot grow, as on a full disk (the message goes to a pipe).
function(run name want pattern)
  set(prefix "")
  if(FULL)
    set(prefix sh -c "trap '' XFSZ\nulimit -f 0\nexec \"$@\"" sh)
  endif()
  execute_process(COMMAND ${prefix} ${TOOL} ${ARGN} TIMEOUT 60
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  set(good FALSE)
  if(want STREQUAL "ok" AND rc STREQUAL "0")
    set(good TRUE)
  elseif(want STREQUAL "fail" AND rc MATCHES "^[0-9]+$" AND NOT rc STREQUAL "0")
    set(good TRUE)
  endif()
  if(good AND NOT err MATCHES "${pattern}")
    set(good FALSE)
  endif()
  if(NOT good)
    message("${name}: exit '${rc}', stderr:\n${err}")
    set(failed "${failed} ${name}" PARENT_SCOPE)
  endif()
endfunction()

# numbers: no sign, no spaces, nothing past the largest
run(frames_negative fail "bad frame count '-1'" --frames -1)
run(frames_plus fail "bad frame count" --frames +2)
run(frames_space fail "bad frame count" --frames " 2")
run(frames_word fail "bad frame count" --frames x)
run(frames_overflow fail "bad frame count" --frames 99999999999999999999999)
run(then_negative fail "bad frame count '-1'" --then -1)
run(port_negative fail "bad port '-1'" --log-port -1)
run(port_large fail "bad port" --log-port 0x10000)

# inputs: regular files only, refused at once
run(fdd_fifo fail "floppy image '${WORK}/fifo' is not a regular file" --fdd ${WORK}/fifo)
run(fdd_device fail "floppy image '/dev/zero' is not a regular file" --fdd /dev/zero)
run(fdd_folder fail "is not a regular file" --fdd ${WORK}/folder)
run(fdd_missing fail "floppy image '${WORK}/none.d88': No such file" --fdd ${WORK}/none.d88)
run(state_fifo fail "state '${WORK}/fifo' is not a regular file" --load-state ${WORK}/fifo)
run(config_fifo fail "configuration '${WORK}/fifo' is not a regular file" --config ${WORK}/fifo)
run(config_device fail "is not a regular file" --config /dev/null)
run(config_folder fail "configuration '${WORK}/folder' is not a regular file" --config ${WORK}/folder)
run(scsi_fifo fail "SCSI image '${WORK}/fifo' is not a regular file" --scsi ${WORK}/fifo)

# configured hard disks
run(hdd_missing fail "HDD1FILE '${WORK}/nothere.hdi': No such file" --config ${WORK}/missinghdd.cfg)
run(hdd_too_long fail "HDD1FILE: value of 5005 bytes does not fit.*longhdd.cfg' holds values that do not fit"
    --config ${WORK}/longhdd.cfg)

# outputs that cannot be written whole
set(FULL TRUE)
run(text_full fail "cannot write '${WORK}/full.txt'" --frames 100 --text ${WORK}/full.txt)
run(screenshot_full fail "cannot write '${WORK}/full.bmp'" --screenshot ${WORK}/full.bmp)
run(record_full fail "cannot write '${WORK}/full.rec'" --then 2 --record ${WORK}/full.rec)
run(wave_full fail "cannot write '${WORK}/full.wav'" --then 30 --wave ${WORK}/full.wav)
set(FULL FALSE)

# the same outputs where they can be written
run(outputs_written ok "^$" --config ${WORK}/empty.cfg --frames 100 --then 30 --record ${WORK}/rec.txt
    --wave ${WORK}/sound.wav --text ${WORK}/text.txt --screenshot ${WORK}/shot.bmp)
foreach(f rec.txt sound.wav text.txt shot.bmp)
  if(NOT EXISTS ${WORK}/${f})
    message("outputs_written: ${f} missing")
    set(failed "${failed} outputs_written")
  endif()
endforeach()

# saves replace nothing but a regular file, and a temporary's name taken by
# anything else blocks them; every entry stays what it was. A character
# device (the null device's numbers) and a socket are made where the
# process can make them.
execute_process(COMMAND mkfifo ${WORK}/state.fifo ${WORK}/blocked.sav.saving)
file(MAKE_DIRECTORY ${WORK}/state.folder)
set(nodes "p:state.fifo" "d:state.folder")
execute_process(COMMAND mknod ${WORK}/state.char c 1 3 RESULT_VARIABLE rc ERROR_QUIET)
if(rc EQUAL 0)
  list(APPEND nodes "c:state.char")
else()
  message("no character device: this process may not make one")
endif()
find_program(PYTHON3 python3)
if(PYTHON3)
  execute_process(COMMAND ${PYTHON3} -c "import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])"
    ${WORK}/state.sock RESULT_VARIABLE rc)
  if(rc EQUAL 0)
    list(APPEND nodes "S:state.sock")
  endif()
endif()
foreach(node IN LISTS nodes)
  string(SUBSTRING "${node}" 0 1 kind)
  string(SUBSTRING "${node}" 2 -1 name)
  run(save_state_${name} fail "${WORK}/${name}: not a regular file" --frames 1 --save-state ${WORK}/${name})
  run(final_state_${name} fail "${WORK}/${name}: not a regular file" --frames 1 --final-state ${WORK}/${name})
  execute_process(COMMAND test -${kind} ${WORK}/${name} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message("${name}: no longer what it was")
    set(failed "${failed} ${name}_kept")
  endif()
endforeach()
run(save_state_saving_fifo fail "${WORK}/blocked.sav.saving: not a regular file"
    --frames 1 --save-state ${WORK}/blocked.sav)
run(final_state_saving_fifo fail "${WORK}/blocked.sav.saving: not a regular file"
    --frames 1 --final-state ${WORK}/blocked.sav)
execute_process(COMMAND test -p ${WORK}/blocked.sav.saving RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR EXISTS ${WORK}/blocked.sav)
  message("blocked.sav: the save went past its temporary's name")
  set(failed "${failed} saving_kept")
endif()

if(failed)
  message(FATAL_ERROR "failed:${failed}")
endif()
