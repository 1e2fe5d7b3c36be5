# Runs the tool once and checks its exit status and output (stdout and stderr).
if(INPUT STREQUAL "-")
    execute_process(COMMAND ${TOOL} ${MODE} - INPUT_FILE ${STDIN}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
elseif(INPUT STREQUAL "")
    execute_process(COMMAND ${TOOL} ${MODE}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
else()
    execute_process(COMMAND ${TOOL} ${MODE} ${INPUT}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
if(NOT status STREQUAL STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}\nstdout:\n${out}\nstderr:\n${err}")
endif()
if(NOT "${out}${err}" MATCHES "${PATTERN}")
    message(FATAL_ERROR "output does not match ${PATTERN}\nstdout:\n${out}\nstderr:\n${err}")
endif()
