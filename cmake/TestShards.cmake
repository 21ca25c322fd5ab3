# Under the sanitizers, starting a test program costs about 0.2 s of
# processor time (relocating the instrumented libraries, the sanitizers' own
# set-up, the leak check at exit): with one process a test, that was half of
# the ASan+UBSan tests' time. There each test program runs its tests in
# shards, the test framework's own (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX),
# each shard one process. The plain tree keeps one process a test, so a
# test that leans on what another left behind is still caught there.
#
# The seconds each whole program takes under ASan+UBSan (one run, three at
# a time, on a loaded machine); a program not listed is one shard. A shard
# holds about LUMIVA_TEST_SHARD_SECONDS of tests, so the long programs
# spread over the processors and each shard's cost tells CTest what to
# start first.
set(lumiva_sanitized_program_seconds place=212 host=182 platform=50 shell=39 effects=25 frameheap=40 draw2d=20 model=12 shape=4)
set(LUMIVA_TEST_SHARD_SECONDS 20 CACHE STRING "Seconds of tests a shard holds under the sanitizers")

# Adds <program>-shard-<i>-of-<n> for each shard of the program's tests,
# with the given environment; sets <program>_SHARDS to their names.
function(lumiva_add_test_shards program area environment)
  set(seconds 1)
  foreach(entry IN LISTS lumiva_sanitized_program_seconds)
    string(REPLACE "=" ";" entry "${entry}")
    list(GET entry 0 name)
    if(name STREQUAL area)
      list(GET entry 1 seconds)
    endif()
  endforeach()
  math(EXPR shards "(${seconds} + ${LUMIVA_TEST_SHARD_SECONDS} - 1) / ${LUMIVA_TEST_SHARD_SECONDS}")
  math(EXPR cost "${seconds} / ${shards}")
  math(EXPR last "${shards} - 1")
  set(names)
  foreach(index RANGE ${last})
    set(test "${program}-shard-${index}-of-${shards}")
    add_test(NAME ${test} COMMAND ${program})
    set_tests_properties(${test} PROPERTIES COST ${cost}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index};${environment}")
    list(APPEND names ${test})
  endforeach()
  set(${program}_SHARDS ${names} PARENT_SCOPE)
endfunction()
