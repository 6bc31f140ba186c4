# The modules the program loads take some of the program's own code (the media
# device's base class, file names): everything of ours a module leaves undefined
# must be in the program's dynamic symbol table (src/app/kestrune.dynlist),
# or loading it fails at run time. Run after each link of the program:
#   cmake -DNM=nm -DPROGRAM=bin/kestrune -DMODULES="a.so;b.so" -P check-module-symbols.cmake
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${NM} -D --defined-only ${PROGRAM} OUTPUT_VARIABLE exported RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${PROGRAM}")
endif()
string(REGEX MATCHALL "[^ \n]+\n" exported "${exported}")
set(have)
foreach(line IN LISTS exported)
  string(STRIP "${line}" name)
  list(APPEND have "${name}")
endforeach()
set(missing)
foreach(module IN LISTS MODULES)
  execute_process(COMMAND ${NM} -D --undefined-only ${module} OUTPUT_VARIABLE needed RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${module}")
  endif()
  string(REGEX MATCHALL "_Z[A-Za-z]*N8kestrune[^ \n]*" needed "${needed}")
  foreach(name IN LISTS needed)
    if(NOT name IN_LIST have)
      list(APPEND missing "${module}: ${name}")
    endif()
  endforeach()
endforeach()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "The program does not offer what its modules need (use it in the program, or export it):\n  ${text}")
endif()
