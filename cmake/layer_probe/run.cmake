# Builds one-line files as files of a place would be built (cmake/layer_probe) and checks that an
# include layers.txt allows compiles and one it forbids fails for want of the header, not for any
# other reason. Run with -DVOREL_TREE=<source tree> -DWORK=<scratch folder> -DCXX=<compiler>.
set(cases
  # place      included header                    builds
  "strings     strings/dstring.h                  yes"
  "strings     runtime/byte_order.h               yes"
  "strings     codepage/code_page_table.h         no"
  "codepage    strings/dstring.h                  yes"
  "runtime     strings/dstring.h                  no"
  "text        hal/startup.h                      no")
foreach(case IN LISTS cases)
  separate_arguments(fields UNIX_COMMAND "${case}")
  list(GET fields 0 place)
  list(GET fields 1 header)
  list(GET fields 2 builds)
  string(MAKE_C_IDENTIFIER "${place}_${header}" name)
  set(dir ${WORK}/${name})
  file(REMOVE_RECURSE ${dir})
  file(WRITE ${dir}/probe.cc "#include \"${header}\"\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${VOREL_TREE}/cmake/layer_probe -B ${dir}/build
      -DCMAKE_CXX_COMPILER=${CXX} -DVOREL_TREE=${VOREL_TREE} -DPROBE_PLACE=${place}
      -DPROBE_SOURCE=${dir}/probe.cc
    RESULT_VARIABLE configured OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT configured EQUAL 0)
    message(SEND_ERROR "${place} including ${header}: the probe did not configure:\n${output}")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${dir}/build
    RESULT_VARIABLE built OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(builds AND NOT built EQUAL 0)
    message(SEND_ERROR "${place} including ${header}: allowed, but the build failed:\n${output}")
  elseif(NOT builds AND built EQUAL 0)
    message(SEND_ERROR "${place} including ${header}: forbidden, but it compiled")
  elseif(NOT builds AND NOT output MATCHES "${header}.? (No such file|file not found)")
    message(SEND_ERROR "${place} including ${header}: failed for another reason:\n${output}")
  else()
    message(STATUS "${place} including ${header}: ${builds} as expected")
  endif()
endforeach()
