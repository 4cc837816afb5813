# The second run of the suites that touch data, with their tables on the test
# server (see SERVIDOR_SUITES in CMakeLists.txt), and the tests kept out of it.
#
# Kept out: what the server engine does not do yet (none now). Each entry is
# "<folder>:<Suite>.<Test>" for test_<folder> (a "*" pattern as gtest takes it),
# or "ui_<File>_test" for a window test program, with its Qt Test functions after
# a colon, comma-separated (none: the whole program). A test about the
# SQLite files themselves is not listed here: it skips itself on the server and
# says why.
set(SERVIDOR_PENDIENTES)

# "-A.b:C.d": the filter that keeps the listed tests of test_<dir> out.
function(servidor_gtest_filter dir out)
  set(names "")
  foreach(entry ${SERVIDOR_PENDIENTES})
    if(entry MATCHES "^${dir}:(.+)$")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(names)
    list(JOIN names ":" joined)
    set(${out} "-${joined}" PARENT_SCOPE)
  else()
    set(${out} "*" PARENT_SCOPE)
  endif()
endfunction()

# ui_<name>/servidor: the window test on the server, less its listed functions.
function(servidor_ui_test name)
  set(except "")
  foreach(entry ${SERVIDOR_PENDIENTES})
    if(entry STREQUAL "ui_${name}")
      return()  # the whole program waits
    elseif(entry MATCHES "^ui_${name}:(.+)$")
      string(REPLACE "," ";" fns "${CMAKE_MATCH_1}")
      list(APPEND except ${fns})
    endif()
  endforeach()
  add_test(NAME ui_${name}/servidor
           COMMAND ${CMAKE_SOURCE_DIR}/tests/support/qtest-except.sh $<TARGET_FILE:ui_${name}> ${except})
  set_tests_properties(ui_${name}/servidor PROPERTIES ENVIRONMENT "${SERVIDOR_ENVIRONMENT}"
    FIXTURES_REQUIRED pg_cluster LABELS servidor SKIP_RETURN_CODE 77 TIMEOUT 300)
endfunction()
