# kv_mpi_program_builds(COMPILER FOLDER RESULT_VAR REASON_VAR)
# Whether COMPILER, an MPI compiler wrapper, compiles and links a small MPI
# program in FOLDER: RESULT_VAR is TRUE or FALSE, REASON_VAR the compiler's
# first error line when it does not (a machine can have the MPI programs
# without the MPI headers, as openmpi-bin without libopenmpi-dev leaves it).
#
# Run as a script it prints the answer for KV_MPICXX, in FOLDER:
#   cmake -DKV_MPICXX=mpicxx -DFOLDER=/tmp/x -P mpi_check.cmake
#   -> "builds" or "does not build: <reason>"
function(kv_mpi_program_builds compiler folder result reason)
  file(MAKE_DIRECTORY ${folder})
  file(WRITE ${folder}/mpi_check.cpp
       "#include <mpi.h>\n"
       "int main(int argc, char **argv) {\n"
       "    MPI_Init(&argc, &argv);\n"
       "    MPI_Finalize();\n"
       "    return 0;\n"
       "}\n")
  execute_process(COMMAND ${compiler} -o ${folder}/mpi_check ${folder}/mpi_check.cpp
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors
                  TIMEOUT 120)
  if(status STREQUAL "0" AND EXISTS ${folder}/mpi_check)
    set(${result} TRUE PARENT_SCOPE)
    set(${reason} "" PARENT_SCOPE)
    return()
  endif()
  string(REGEX MATCH "(fatal error|error): [^\n]*" line "${errors}\n${output}")
  if(NOT line)
    set(line "the compile ended with status ${status}")
  endif()
  set(${result} FALSE PARENT_SCOPE)
  set(${reason} "${line}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  kv_mpi_program_builds("${KV_MPICXX}" "${FOLDER}" builds reason)
  if(builds)
    message("builds")
  else()
    message("does not build: ${reason}")
  endif()
endif()
