# cmake -DPROGRAM=... -DNAME="..." -DOUTPUT=x.1.gz -DHELP2MAN=... [-DCOMMANDS=ON] -P manpage.cmake
# The manual page of a program, made from its own --help and --version by
# help2man; with COMMANDS, a section with the help of each of its commands.
include(${CMAKE_CURRENT_LIST_DIR}/cli-help.cmake)

get_filename_component(dir "${PROGRAM}" DIRECTORY)
get_filename_component(name "${PROGRAM}" NAME)
get_filename_component(work "${OUTPUT}" DIRECTORY)
set(include_file "${work}/${name}.h2m")
set(others checkerconf checkerconf-cli checker-sim)
list(REMOVE_ITEM others ${name})
list(TRANSFORM others REPLACE "(.+)" ".BR \\1 (1)")
list(JOIN others ",\n" see_also)
file(WRITE "${include_file}" "[SEE ALSO]\n${see_also}\n")

if(COMMANDS)
  program_help("${PROGRAM}" help)
  help_commands("${help}" commands)
  set(section "[POLECENIA]\n")
  foreach(command IN LISTS commands)
    program_help("${PROGRAM}" text ${command})
    # Shown as printed: roff's escape, its hyphen and its control lines disarmed.
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    string(APPEND section ".SS ${command}\n.nf\n${text}.fi\n")
  endforeach()
  file(APPEND "${include_file}" "${section}")
endif()

set(ENV{PATH} "${dir}:$ENV{PATH}")
set(ENV{LC_ALL} C.UTF-8)
set(page "${work}/${name}.1")
execute_process(COMMAND "${HELP2MAN}" --no-info --no-discard-stderr --locale=C.UTF-8 --name "${NAME}"
                        --include "${include_file}" --output "${page}" ${name}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "help2man ${name}: ${result}")
endif()
# -n: no name or time stamp in the archive, so that the package is reproducible.
execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip ${page}: ${result}")
endif()
