# Writes the kaldex man page from the tool's own help texts, so that the two never disagree.
# Run as: cmake -DKALDEX=path/to/kaldex -DVERSION=1.00 -DOUTPUT=kaldex.1 -P KaldexManPage.cmake

# troff reads a backslash as an escape, a leading dot or quote as a request, and "-" as a hyphen.
function(roff_escape text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(tool_help out)
  execute_process(COMMAND ${KALDEX} ${ARGN} OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "kaldex ${ARGN} ended with status ${status}")
  endif()
  roff_escape("${help}" help)
  set(${out} "${help}" PARENT_SCOPE)
endfunction()

tool_help(overview --help)
set(page ".TH KALDEX 1 \"\" \"kaldex ${VERSION}\" \"User Commands\"
.SH NAME
kaldex \\- read, summarize, convert and merge HDF5, Parquet, MAT, CSV and raw signal files
.SH SYNOPSIS
.B kaldex
.I VERB
[\\fIoptions\\fR] \\fIARGS\\fR...
.br
.B kaldex \\-\\-version
.SH DESCRIPTION
kaldex reads signal files with the same readers as the Tavrel application: it prints their
header summaries and plot channels, lists the datasets of HDF5 files, and converts and merges
the file kinds. Each verb's options follow.
.PP
.nf
${overview}.fi
")
foreach(verb summary channels ls convert merge)
  tool_help(help ${verb} --help)
  string(APPEND page ".SH \"kaldex ${verb}\"\n.nf\n${help}.fi\n")
endforeach()
string(APPEND page ".SH \"JSON OUTPUT\"
With \\fB\\-\\-json\\fR, summary, channels and ls print one JSON object per file on a line of its
own, with fixed keys; numbers are exact, and NaN and infinities are null.
.SH \"STANDARD OUTPUT\"
\\fB\\-o \\-\\fR sends the one output of a convert or merge to standard output once it is
complete; the progress lines then go to standard error. A failed run sends nothing.
.SH \"EXIT STATUS\"
0 when everything was done, 1 when a file could not be read or written (the other files are
still handled), 2 for a usage mistake.
")
file(WRITE ${OUTPUT} "${page}")
