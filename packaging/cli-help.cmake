# Reads a program's own --help, so that the manual pages and the completion
# name exactly the commands and options the program has.

# The help of `program` run with `args`, as the program prints it. The program
# is run by its bare name from its own folder, so that no build path shows.
function(program_help program out)
  get_filename_component(dir "${program}" DIRECTORY)
  get_filename_component(name "${program}" NAME)
  set(ENV{PATH} "${dir}:$ENV{PATH}")
  set(ENV{LC_ALL} C.UTF-8)
  execute_process(COMMAND ${name} ${ARGN} --help
                  OUTPUT_VARIABLE text ERROR_VARIABLE error RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${name} ${ARGN} --help: ${result} ${error}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The commands of a `PROGRAM COMMAND [options]` program: in its help, the lines
# indented by two spaces that start with a word (the options start with '-').
function(help_commands help out)
  string(REGEX MATCHALL "\n  [a-z][a-z-]*" found "\n${help}")
  list(TRANSFORM found STRIP)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The options a help lists, split into those that stand alone and those that
# take a value ("--port <port>").
function(help_options help flags_out valued_out)
  string(REGEX MATCHALL "\n  (-[a-zA-Z], )?--[a-z][a-z-]*( <)?" found "\n${help}")
  set(flags)
  set(valued)
  foreach(option IN LISTS found)
    string(REGEX REPLACE ".*(--[a-z][a-z-]*).*" "\\1" name "${option}")
    if(option MATCHES "<$")
      list(APPEND valued ${name})
    else()
      list(APPEND flags ${name})
    endif()
  endforeach()
  set(${flags_out} ${flags} PARENT_SCOPE)
  set(${valued_out} ${valued} PARENT_SCOPE)
endfunction()
