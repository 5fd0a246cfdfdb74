# Runs engine_headers_check.cmake over small source trees of its own, one
# include at a time, and checks that it fails exactly for the includes it
# must refuse, naming the file.
#
#   cmake -DROWDESK_WORK_DIR=<empty folder> -P engine_headers_check_test.cmake
cmake_minimum_required(VERSION 3.22)

if(NOT ROWDESK_WORK_DIR)
  message(FATAL_ERROR "ROWDESK_WORK_DIR is not set")
endif()
set(check "${CMAKE_CURRENT_LIST_DIR}/engine_headers_check.cmake")

# file|the include line|whether the check refuses it
set(cases
    "app/window.cpp|#include \"data/postgres/pg_parameters.h\"|refused"
    "app/window.h|#include <libpq-fe.h>|refused"
    "app/window.cpp|  #  include <sqlite3.h>|refused"
    "grid/widgets/grid.cpp|#include \"data/sqlite/sqlite_provider.h\"|refused"
    "grid/row_focus.h|#include <mdbtools.h>|refused"
    "data/provider.cpp|#include \"data/mdb/mdb_provider.h\"|refused"
    "data/engines.cpp|#include <libpq/libpq-fs.h>|refused"
    "data/sqlite/sqlite_engine.cpp|#include \"data/postgres/pg_engine.h\"|refused"
    "data/mdb/mdb_values.cpp|#include <sqlite3.h>|refused"
    "data/sqlite/sqlite_engine.cpp|#include <sqlite3.h>|allowed"
    "data/postgres/pg_session.h|#include <libpq-fe.h>|allowed"
    "data/mdb/mdb_reader_main.cpp|#include <mdbtools.h>|allowed"
    "data/mdb/mdb_provider.cpp|#include \"data/mdb/mdb_wire.h\"|allowed"
    "app/window.cpp|#include \"data/engine.h\"|allowed"
    "app/window.cpp|// #include <sqlite3.h>|allowed"
    "app/window.cpp|#include \"app/sqlite3.h.txt\"|allowed"
    "app/window.cpp|#include <postgresql/libpq-fe.h>|refused"
    "app/window.cpp|#include \"app/my_sqlite3.h\"|allowed"
    "tools/sample_data.cpp|#include <sqlite3.h>|allowed"
    "bench/open_load_bench.cpp|#include <sqlite3.h>|allowed")

set(failures "")
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(GET parts 2 expected)
  math(EXPR index "${index} + 1")
  set(root "${ROWDESK_WORK_DIR}/tree${index}")
  file(REMOVE_RECURSE "${root}")
  foreach(engine IN ITEMS sqlite postgres mdb)
    file(WRITE "${root}/data/${engine}/${engine}_engine.h" "#pragma once\n")
  endforeach()
  file(WRITE "${root}/app/main.cpp" "#include \"data/engine.h\"\n")
  file(WRITE "${root}/${file}" "#pragma once\n${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROWDESK_ROOT=${root} -P ${check}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "refused")
    if(result EQUAL 0)
      string(APPEND failures "  ${file}: [${line}] was not refused\n")
    elseif(NOT output MATCHES "${file} includes")
      string(APPEND failures "  ${file}: [${line}] was refused without naming the file:\n${output}\n")
    endif()
  elseif(NOT result EQUAL 0)
    string(APPEND failures "  ${file}: [${line}] was refused:\n${output}\n")
  endif()
  file(REMOVE_RECURSE "${root}")
endforeach()

# A folder of data/ that is no known engine's cannot be checked.
set(root "${ROWDESK_WORK_DIR}/unknown")
file(REMOVE_RECURSE "${root}")
foreach(engine IN ITEMS sqlite postgres mdb oracle)
  file(WRITE "${root}/data/${engine}/${engine}_engine.h" "#pragma once\n")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -DROWDESK_ROOT=${root} -P ${check}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0 OR NOT output MATCHES "data/oracle/")
  string(APPEND failures "  an unknown folder data/oracle/ was not named:\n${output}\n")
endif()
file(REMOVE_RECURSE "${root}")

if(failures)
  message(FATAL_ERROR "engine_headers_check.cmake:\n${failures}")
endif()
