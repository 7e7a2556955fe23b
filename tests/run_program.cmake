# One run of a built program, as a user starts it, in a fresh folder:
#   cmake -DPROGRAM=path -DFOLDER=folder [-DEMULATOR=word|word...] -P run_program.cmake
# leaves in FOLDER the log that the run wrote (FFT-tests.txt), what it
# printed (console.txt, stderr.txt) and its exit status (status.txt).
# Standard input is at end of file.  Fails only when the program could not
# be started; its status is for the tests that read the run to judge.
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
string(REPLACE "|" ";" _command "${EMULATOR}")
list(APPEND _command "${PROGRAM}")
execute_process(COMMAND ${_command}
  WORKING_DIRECTORY "${FOLDER}"
  INPUT_FILE /dev/null
  OUTPUT_FILE "${FOLDER}/console.txt"
  ERROR_FILE "${FOLDER}/stderr.txt"
  RESULT_VARIABLE _status)
if(NOT _status MATCHES "^[0-9]+$")
  message(FATAL_ERROR "${PROGRAM}: could not run: ${_status}")
endif()
file(WRITE "${FOLDER}/status.txt" "${_status}\n")
