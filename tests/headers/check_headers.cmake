# Each header (or source file) of one folder compiled on its own, syntax only: a file must include
# or declare what it uses, whatever includes it or is compiled with it in one combined unit, and
# whether or not the build precompiles headers.
#   cmake -DCOMPILER=... -DFLAGS_FILE=... -DSOURCE_DIR=... -DWORK_DIR=... -DFOLDER=... [-DPATTERN=*.cpp]
#         [-DRECURSE=OFF] -P check_headers.cmake
# FLAGS_FILE holds the compiler's options for the sources (include folders, definitions), one a
# line; FOLDER is the folder under SOURCE_DIR whose files matching PATTERN (default *.h) are
# checked, sub-folders included unless RECURSE is OFF.
file(STRINGS "${FLAGS_FILE}" flags)
if(NOT PATTERN)
  set(PATTERN "*.h")
endif()
if(RECURSE STREQUAL "OFF")
  file(GLOB files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${FOLDER}/${PATTERN}")
else()
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${FOLDER}/${PATTERN}")
endif()
list(SORT files)
file(MAKE_DIRECTORY "${WORK_DIR}")
set(failed "")
foreach(f ${files})
  string(MAKE_C_IDENTIFIER "${f}" name)
  set(unit "${WORK_DIR}/${name}.cpp")
  file(WRITE "${unit}" "#include \"${f}\"\n")
  execute_process(COMMAND "${COMPILER}" "-I${SOURCE_DIR}" ${flags} -fsyntax-only "${unit}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message("${f} does not compile on its own:\n${out}")
    list(APPEND failed "${f}")
  endif()
endforeach()
list(LENGTH files count)
if(failed)
  message(FATAL_ERROR "files that do not compile on their own: ${failed}")
endif()
message("${count} files compile on their own")
