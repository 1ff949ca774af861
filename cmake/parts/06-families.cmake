# The family cores. Each starts as the entry points the Python module calls; the family's
# versions, records and compilers grow in the same directory.
vob_library(data_science DEPENDS base json proto models validation resources version_frame)
vob_library(media_insights DEPENDS base json proto models validation resources media version_frame)
vob_library(lookalike_media DEPENDS base json proto models validation resources media version_frame)
vob_library(ab_media DEPENDS base json proto models validation resources media version_frame)
vob_library(data_lab DEPENDS base json proto models validation resources version_frame media_insights lookalike_media ab_media)

# vob_version_instances(<family> NAME <name> [VERSIONS_IN <dir>] [FIRST <n>] [LAST <n>] [PER_SLICE <n>]
#                       [INCLUDE <header>...] [JSON <record>...] [CLASSES <class>...] [CODE <class>...])
#
# What each version of a family compiles once: the JSON reading and writing of its records, in
# slices of a few versions, and the code the versions share as a template over the version number,
# in the shared code's own source file; everywhere else they are only declared
# (src/vob/version_frame/frame.hpp, 7.).
#
# Why the build writes these lines: C++ spells an explicit instantiation, and the `extern`
# declaration that keeps every other source file from compiling the same code, once per type; no
# template or pack expansion can produce either from a version list. Forcing an implicit
# instantiation in a chosen file (taking the functions' addresses over the list) would compile the
# code there but could not keep the other files from compiling it again, and a counted macro
# loop would need the number of versions, and a slice file per few versions, written by hand.
# So the lines are written here, at configure time (nothing but CMake is needed, as for the
# resource table), from the versions present:
#
#   - the versions are the directories v<N>/ holding a version.hpp below src/vob/<family>/<dir>
#     (VERSIONS_IN, default the family's own directory), the one place a new version adds anyway;
#     they are globbed with CONFIGURE_DEPENDS, so a new directory is seen without a build change;
#     FIRST and LAST keep those from one number and up to one number (where the versions of a
#     family are built on different templates, one call for each range);
#   - with JSON records: <name>_json.hpp declares the JSON of every version's records `extern`
#     (VOB_JSON_EXTERN, vob/version_frame/json_instances.hpp), and the header that describes the
#     records includes it as "vob/<family>/<name>_json.hpp" after their templates;
#     <name>_json_slice<K>.cpp, for every PER_SLICE versions in order, includes the INCLUDE
#     headers (one with "{N}" once per version of the slice) and instantiates the JSON of every
#     JSON record for each of its versions (VOB_JSON_INSTANTIATE); the slices are sources of the
#     family's library. PER_SLICE bounds a compiler process: two versions of a media family's
#     records take about 410 MB in a Release build, and with the shared graph of the two over 600.
#     A slice does not include <name>_json.hpp itself: the INCLUDE headers must give the templates
#     and the macros, and nothing else is needed to compile the slice's own versions;
#   - with CLASSES (and JSON): class templates whose members are defined in headers (a version's
#     records with their operations) are declared `extern template struct <class>;` in
#     <name>_json.hpp and compiled in the slice of their version (`template struct <class>;`).
#     Declaring a class's instantiation makes a file build the class itself, so a slice that saw
#     every version's declarations would build every version's classes: hence the slices' own
#     INCLUDE headers;
#   - with CODE classes: <name>_code.inc holds `template struct <class>;` for every version, and
#     the one source file that defines the classes' members includes it as
#     "vob/<family>/<name>_code.inc" at its end (outside any namespace). The members are declared
#     in the family's headers and defined only in that file, so no other file can compile them.
#
# A JSON record and a CODE class are written as the C++ type of version N with "{N}" for the
# number, e.g. "vob::ab_media::records::AbMediaComputeRecord<{N}>" (a pattern may name the number
# more than once); a JSON record is one macro argument (no comma outside parentheses: use an alias
# where a type has several arguments).

# One line per version of the list `versions` and item of the list `items`: `before`, the item
# with "{N}" made the version number, `after`.
function(vob_version_instance_lines out versions items before after)
  set(lines "")
  foreach(n IN LISTS versions)
    foreach(item IN LISTS items)
      string(REPLACE "{N}" "${n}" type "${item}")
      string(APPEND lines "${before}${type}${after}\n")
    endforeach()
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(vob_version_instances family)
  cmake_parse_arguments(A "" "NAME;VERSIONS_IN;FIRST;LAST;PER_SLICE" "INCLUDE;JSON;CLASSES;CODE" ${ARGN})
  if(NOT A_NAME OR A_UNPARSED_ARGUMENTS OR (A_JSON AND (NOT A_PER_SLICE OR A_PER_SLICE LESS 1)))
    message(FATAL_ERROR "vob_version_instances(${family}): NAME is needed, and PER_SLICE (1 or more) with JSON; "
                        "unknown arguments: ${A_UNPARSED_ARGUMENTS}")
  endif()
  set(where src/vob/${family})
  if(A_VERSIONS_IN)
    string(APPEND where /${A_VERSIONS_IN})
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${where}/v*/version.hpp)
  set(numbers "")
  foreach(header IN LISTS headers)
    if(header MATCHES "/v(0|[1-9][0-9]*)/version\\.hpp$")
      set(n ${CMAKE_MATCH_1})
      if((NOT DEFINED A_FIRST OR NOT n LESS A_FIRST) AND (NOT DEFINED A_LAST OR NOT n GREATER A_LAST))
        list(APPEND numbers ${n})
      endif()
    endif()
  endforeach()
  list(SORT numbers COMPARE NATURAL)

  set(out ${CMAKE_BINARY_DIR}/generated/vob/${family})
  set(banner "// Written by the build from the version directories ${where}/v<N>/\n")
  string(APPEND banner "// (vob_version_instances in cmake/parts/06-families.cmake); do not edit.\n")

  if(A_CODE)
    vob_version_instance_lines(lines "${numbers}" "${A_CODE}" "template struct " ";")
    file(CONFIGURE OUTPUT ${out}/${A_NAME}_code.inc @ONLY CONTENT "${banner}\
// The shared code of every version, compiled once, in the source file that includes this.
${lines}")
  endif()
  if(NOT A_JSON)
    return()
  endif()

  vob_version_instance_lines(lines "${numbers}" "${A_JSON}" "VOB_JSON_EXTERN(" ");")
  vob_version_instance_lines(classes "${numbers}" "${A_CLASSES}" "extern template struct " ";")
  file(CONFIGURE OUTPUT ${out}/${A_NAME}_json.hpp @ONLY CONTENT "${banner}\
// What every version's records compile is compiled once, in ${A_NAME}_json_slice<K>.cpp, and
// only declared here.
#pragma once

#include \"vob/version_frame/json_instances.hpp\"

${classes}${lines}")

  list(LENGTH numbers count)
  set(slices "")
  set(first 0)
  set(k 1)
  while(first LESS count)
    list(SUBLIST numbers ${first} ${A_PER_SLICE} slice_numbers)
    string(JOIN ", " listed ${slice_numbers})
    set(includes "")
    foreach(header IN LISTS A_INCLUDE)
      string(FIND "${header}" "{N}" at)
      if(at GREATER_EQUAL 0)
        vob_version_instance_lines(lines "${slice_numbers}" "${header}" "#include \"" "\"")
      else()
        set(lines "#include \"${header}\"\n")
      endif()
      string(APPEND includes "${lines}")
    endforeach()
    vob_version_instance_lines(classes "${slice_numbers}" "${A_CLASSES}" "template struct " ";")
    vob_version_instance_lines(lines "${slice_numbers}" "${A_JSON}" "VOB_JSON_INSTANTIATE(" ");")
    set(slice ${out}/${A_NAME}_json_slice${k}.cpp)
    file(CONFIGURE OUTPUT ${slice} @ONLY CONTENT "${banner}\
// The records of versions ${listed}, compiled once, here.
${includes}#include \"vob/version_frame/json_instances.hpp\"

${classes}${lines}")
    list(APPEND slices ${slice})
    math(EXPR first "${first} + ${A_PER_SLICE}")
    math(EXPR k "${k} + 1")
  endwhile()

  # Slices written before and no longer (fewer versions, or more to a slice) are removed.
  file(GLOB written ${out}/${A_NAME}_json_slice*.cpp)
  foreach(file IN LISTS written)
    if(NOT file IN_LIST slices)
      file(REMOVE ${file})
    endif()
  endforeach()
  target_sources(vob_${family} PRIVATE ${slices})
endfunction()
