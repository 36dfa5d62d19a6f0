# Each header of one source folder compiled on its own, syntax only: a header must include or
# declare what it uses, whatever includes it and whether or not the build precompiles headers.
#   cmake -DCOMPILER=... -DFLAGS_FILE=... -DSOURCE_DIR=... -DWORK_DIR=... -DFOLDER=... -P check_headers.cmake
# FLAGS_FILE holds the compiler's options for the program's sources (include folders, definitions),
# one a line; FOLDER is the folder under SOURCE_DIR whose headers (sub-folders included) are checked.
file(STRINGS "${FLAGS_FILE}" flags)
file(GLOB_RECURSE headers RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${FOLDER}/*.h")
list(SORT headers)
file(MAKE_DIRECTORY "${WORK_DIR}")
set(failed "")
foreach(header ${headers})
  string(MAKE_C_IDENTIFIER "${header}" name)
  set(unit "${WORK_DIR}/${name}.cpp")
  file(WRITE "${unit}" "#include \"${header}\"\n")
  execute_process(COMMAND "${COMPILER}" "-I${SOURCE_DIR}" ${flags} -fsyntax-only "${unit}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message("${header} does not compile on its own:\n${out}")
    list(APPEND failed "${header}")
  endif()
endforeach()
list(LENGTH headers count)
if(failed)
  message(FATAL_ERROR "headers that do not compile on their own: ${failed}")
endif()
message("${count} headers compile on their own")
