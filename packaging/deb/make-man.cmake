# Writes the manual page rollimar(6) from the program's own --help, so the page
# lists exactly the options the program takes, with the same words and limits.
# The help's first lines give the name line and the synopsis, each section
# ("Settings:") becomes a subsection of OPTIONS, each option (with the lines
# its text carries on to) a tagged paragraph, and the closing lines plain
# paragraphs, lines that carry a sentence on joined into one; the rest of the
# page is the template's.
#   cmake -DPROGRAM=rollimar -DTEMPLATE=rollimar.6.in -DOUTPUT=rollimar.6
#         -DVERSION=1.0.0 -DDATE="20 Dec 2026" -P make-man.cmake
cmake_policy(VERSION 3.20)
foreach(name PROGRAM TEMPLATE OUTPUT VERSION DATE)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "make-man: ${name} is not set")
  endif()
endforeach()

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make-man: '${PROGRAM} --help' failed (${result})")
endif()

# Text as roff reads it: backslashes and minus signs escaped, and a line that
# would start with a control character kept as text.
function(roff_text out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# One list item per line: the characters a CMake list treats specially stand
# in for themselves as control characters until the text is written.
string(ASCII 1 semicolon)
string(ASCII 2 open_bracket)
string(ASCII 3 close_bracket)
string(REPLACE ";" "${semicolon}" help "${help}")
string(REPLACE "[" "${open_bracket}" help "${help}")
string(REPLACE "]" "${close_bracket}" help "${help}")
string(REPLACE "\n" ";" lines "${help}")
list(LENGTH lines count)
if(count LESS 3)
  message(FATAL_ERROR "make-man: the help text is too short:\n${help}")
endif()
list(GET lines 0 usage)
list(GET lines 1 summary)
if(NOT usage MATCHES "^Usage: ([^ ]+) (.*)$")
  message(FATAL_ERROR "make-man: the help does not start with 'Usage: ': ${usage}")
endif()
set(program_name "${CMAKE_MATCH_1}")
roff_text(arguments "${CMAKE_MATCH_2}")
set(SYNOPSIS ".B ${program_name}\n${arguments}")
# "ROLLIMAR Saver: the desktop as an endless rotozoom." names the program;
# the name line takes what follows the colon, without the full stop.
if(summary MATCHES "^[^:]*: *(.*[^.])\\.?$")
  set(summary "${CMAKE_MATCH_1}")
endif()
roff_text(SUMMARY "${summary}")

set(OPTIONS "")
set(options_seen 0)
set(in_option 0)
set(in_text 0)
list(SUBLIST lines 2 -1 body)
foreach(line IN LISTS body)
  if(line STREQUAL "")
    set(in_option 0)
    set(in_text 0)
    continue()
  endif()
  if(line MATCHES "^  (-[^ ]+( [^ ]+)?)  +(.*)$")
    # "  --width W         frame width, ...": the option, its argument, its text.
    set(term "${CMAKE_MATCH_1}")
    roff_text(text "${CMAKE_MATCH_3}")
    string(REGEX MATCH "^[^ ]+" flag "${term}")
    roff_text(flag "${flag}")
    set(tag "\\fB${flag}\\fR")
    if(term MATCHES " (.+)$")
      roff_text(argument "${CMAKE_MATCH_1}")
      string(APPEND tag " \\fI${argument}\\fR")
    endif()
    string(APPEND OPTIONS ".TP\n${tag}\n${text}\n")
    math(EXPR options_seen "${options_seen} + 1")
    set(in_option 1)
    set(in_text 0)
  elseif(in_option AND line MATCHES "^   +(.*)$")
    # A description carried on to the next line.
    roff_text(text "${CMAKE_MATCH_1}")
    string(APPEND OPTIONS "${text}\n")
  elseif(line MATCHES "^([^ ].*):$")
    roff_text(heading "${CMAKE_MATCH_1}")
    string(APPEND OPTIONS ".SS \"${heading}\"\n")
    set(in_option 0)
    set(in_text 0)
  else()
    # A closing line; one that does not start a sentence carries the last
    # one on.
    string(STRIP "${line}" line)
    roff_text(text "${line}")
    if(NOT in_text OR line MATCHES "^[A-Z]")
      string(APPEND OPTIONS ".PP\n")
    endif()
    string(APPEND OPTIONS "${text}\n")
    set(in_option 0)
    set(in_text 1)
  endif()
endforeach()
if(options_seen EQUAL 0)
  message(FATAL_ERROR "make-man: no option found in the help text:\n${help}")
endif()
string(REGEX REPLACE "\n$" "" OPTIONS "${OPTIONS}")
foreach(name SYNOPSIS SUMMARY OPTIONS)
  string(REPLACE "${semicolon}" ";" ${name} "${${name}}")
  string(REPLACE "${open_bracket}" "[" ${name} "${${name}}")
  string(REPLACE "${close_bracket}" "]" ${name} "${${name}}")
endforeach()

configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
