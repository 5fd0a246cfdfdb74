# Checks that each engine's headers, and its client library's, are included
# only inside the engine's own folder of data/: nothing in app/, grid/ or
# data/ itself includes them, and no engine includes another's.
#
#   cmake -DROWDESK_ROOT=<source folder> -P engine_headers_check.cmake
#
# Fails naming every file and include that breaks this.
cmake_minimum_required(VERSION 3.22)

if(NOT ROWDESK_ROOT)
  message(FATAL_ERROR "ROWDESK_ROOT is not set")
endif()

# The engines: the folders of data/. Each one's client headers follow, as
# patterns for the name an include gives (a folder before it or not).
set(client_headers_sqlite "(^|/)sqlite3\\.h$" "(^|/)sqlite3ext\\.h$")
set(client_headers_postgres "(^|/)libpq-fe\\.h$" "(^|/)libpq/" "(^|/)postgres_ext\\.h$")
set(client_headers_mdb "(^|/)mdbtools\\.h$" "(^|/)mdbsql\\.h$")
set(engines sqlite postgres mdb)
foreach(engine IN LISTS engines)
  if(NOT IS_DIRECTORY "${ROWDESK_ROOT}/data/${engine}")
    message(FATAL_ERROR "data/${engine}/ is not there: the list of engines is out of date")
  endif()
endforeach()
file(GLOB data_entries LIST_DIRECTORIES true RELATIVE "${ROWDESK_ROOT}/data" "${ROWDESK_ROOT}/data/*")
foreach(entry IN LISTS data_entries)
  if(IS_DIRECTORY "${ROWDESK_ROOT}/data/${entry}" AND NOT entry IN_LIST engines)
    message(FATAL_ERROR "data/${entry}/ is a folder of data/ that is no known engine's")
  endif()
endforeach()

# What an include may not name, from `folder` (an engine's name, or "" for a
# file outside every engine).
function(forbidden_includes folder result)
  set(patterns)
  foreach(engine IN LISTS engines)
    if(engine STREQUAL folder)
      continue()
    endif()
    list(APPEND patterns "^data/${engine}/" ${client_headers_${engine}})
  endforeach()
  set(${result} ${patterns} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE outside RELATIVE "${ROWDESK_ROOT}" "${ROWDESK_ROOT}/app/*.cpp"
     "${ROWDESK_ROOT}/app/*.h" "${ROWDESK_ROOT}/grid/*.cpp" "${ROWDESK_ROOT}/grid/*.h")
file(GLOB data_files RELATIVE "${ROWDESK_ROOT}" "${ROWDESK_ROOT}/data/*.cpp" "${ROWDESK_ROOT}/data/*.h")
list(APPEND outside ${data_files})
set(checks "")
foreach(file IN LISTS outside)
  list(APPEND checks "${file}|")
endforeach()
foreach(engine IN LISTS engines)
  file(GLOB_RECURSE engine_files RELATIVE "${ROWDESK_ROOT}" "${ROWDESK_ROOT}/data/${engine}/*.cpp"
       "${ROWDESK_ROOT}/data/${engine}/*.h")
  foreach(file IN LISTS engine_files)
    list(APPEND checks "${file}|${engine}")
  endforeach()
endforeach()

set(failures "")
set(checked 0)
foreach(check IN LISTS checks)
  string(REPLACE "|" ";" parts "${check}")
  list(GET parts 0 file)
  list(LENGTH parts count)
  set(folder "")
  if(count GREATER 1)
    list(GET parts 1 folder)
  endif()
  forbidden_includes("${folder}" patterns)
  file(STRINGS "${ROWDESK_ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" included "${line}")
    foreach(pattern IN LISTS patterns)
      if(included MATCHES "${pattern}")
        string(APPEND failures "  ${file} includes ${included}\n")
        break()
      endif()
    endforeach()
  endforeach()
  math(EXPR checked "${checked} + 1")
endforeach()

if(failures)
  message(FATAL_ERROR
    "An engine's headers or its client library's are included outside the engine's "
    "folder of data/ (reach it through data/engine.h):\n${failures}")
endif()
message(STATUS "${checked} files include no engine's headers but their own")
