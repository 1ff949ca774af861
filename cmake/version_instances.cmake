# The generator of every family's version list and of what each version compiles once, included
# by CMakeLists.txt before the parts (and by the tests of the generator, on trees of their own).

# vob_version_instances(<family> NAME <name> [VERSIONS_IN <dir>] [ENVELOPE <n>...] [PER_SLICE <n>]
#                       [INCLUDE <header>...] [JSON <record>...] [CLASSES <class>...] [CODE <class>...]
#                       [RANGE <range> FROM <n> [CLASSES <class>...] [CODE <class>...]]...)
#
# A family's versions, as the build finds them, and what each of them compiles once: the JSON
# reading and writing of its records, in slices of a few versions, and the code the versions share
# as a template over the version number, in the shared code's own source file; everywhere else
# they are only declared (docs/architecture.md, "The version frame").
#
# The versions are the directories v<N>/ below src/vob/<family>/<dir> (VERSIONS_IN, default the
# family's own directory), each holding its version's version.hpp, which declares the version
# `Version` in the namespace of the directory (vob::<family>[::<dir>]::v<N>). The directory is the
# one statement of a version: the list, the oldest and the latest number follow from it, written
# into two headers:
#
#   - <name>_numbers.hpp: `oldest_version` and `latest_version` in the namespace of <dir>
#     (vob::<family>[::<dir>]), for the family's traits, and `<range>_from` for each RANGE; it
#     includes nothing, so that the records the versions are made of can include it;
#   - <name>_list.hpp: includes every version's version.hpp, checks that each version's `Version`
#     carries its directory's number, and names them all, oldest first, as
#     `VersionsFound = version_frame::Versions<v<N>::Version...>`; the family's versions.hpp makes
#     its list of them: `VersionsFound::In<version_frame::VersionList, Family>`.
#
# A directory v<N>/ without version.hpp, or with a zero before its number, stops the configure
# with a line that names it. Two cases are not directories holding a version.hpp, and are
# arguments here, not conventions:
#
#   - ENVELOPE <n>: v<n>/ holds no version.hpp: version <n> is an envelope around the versions of
#     another list, which lie in v<n>/ (lookalike media: room version 3, v3/, around the
#     computations v3/compute/v<N>/). Its number counts among the oldest and the latest; its
#     `Version` is declared by the family, after the versions found
#     (`VersionsFound::Then<v3::Version>`), and it compiles nothing here;
#   - RANGE <range> FROM <n>: from version <n> up to the next RANGE the versions are built on
#     templates of their own (data science: the node models of versions 4 and 6 for versions 4
#     to 8, that of version 9 from 9 on); the range's CLASSES and CODE are compiled for its
#     versions beside those given before the first RANGE, which are compiled for every version,
#     and C++ learns the range's first version as `<range>_from` (<name>_numbers.hpp). With
#     ranges, every version lies in one: the first starts at or below the oldest.
#
# Why the build writes these lines: C++ spells an explicit instantiation, and the `extern`
# declaration that keeps every other source file from compiling the same code, once per type; no
# template or pack expansion can produce either from a version list. Forcing an implicit
# instantiation in a chosen file (taking the functions' addresses over the list) would compile the
# code there but could not keep the other files from compiling it again, and a counted macro
# loop would need the number of versions, and a slice file per few versions, written by hand.
# So the lines are written here, at configure time (nothing but CMake is needed, as for the
# resource table), from the versions present; the directories are globbed with CONFIGURE_DEPENDS,
# so a new directory is seen without a build change:
#
#   - with JSON records: <name>_json.hpp declares the JSON of every version's records `extern`
#     (VOB_JSON_EXTERN, vob/version_frame/json_instances.hpp), and the header that describes the
#     records includes it as "vob/<family>/<name>_json.hpp" after their templates;
#     <name>_json_slice<K>.cpp, for every PER_SLICE versions in order, includes the INCLUDE
#     headers (one with "{N}" once per version of the slice) and instantiates the JSON of every
#     JSON record for each of its versions (VOB_JSON_INSTANTIATE); the slices are sources of the
#     family's library. PER_SLICE bounds a compiler process, and this is the one statement of
#     why: no compiler process of a Release build goes above 571 MB (584704 kB, the unit in which
#     tools/measure-compile logs the peak of each; the figures here are in the same MB). Two
#     versions of a media family's records take about 410 MB, four over 600 MB, and two together
#     with their shared graph over 600 MB: hence two to a slice (data labs, whose records are
#     smaller, four) and the shared code compiled in its own file (CODE). A data-science slice of
#     one version takes 510 to 570 MB (its node model's headers alone about 370 MB) and a second
#     version adds about 100 MB: hence one to a slice.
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

# One line per version of the list `versions` and item of that version's own list, the variable
# <kind>_of_<N> of the caller: `before`, the item with "{N}" made the version number, ";".
function(vob_version_own_lines out versions kind before)
  set(all "")
  foreach(n IN LISTS versions)
    vob_version_instance_lines(lines "${n}" "${${kind}_of_${n}}" "${before}" ";")
    string(APPEND all "${lines}")
  endforeach()
  set(${out} "${all}" PARENT_SCOPE)
endfunction()

# Sets `out` to the numbers of the version directories v<N>/ below `dir` (a path from the source
# directory `root`) that hold a version.hpp, sorted; those of `envelopes` are passed over. Stops with a line that names a directory v<N>/ that holds no version.hpp and is no envelope, or
# whose number has a leading zero. (A message that starts with a space is not wrapped by CMake: the
# refusals stay one line each.)
function(vob_version_directories out root dir envelopes)
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${root}/${dir}/v*)
  file(GLOB headers CONFIGURE_DEPENDS ${root}/${dir}/v*/version.hpp)
  set(numbers "")
  foreach(entry IN LISTS entries)
    get_filename_component(name ${entry} NAME)
    if(NOT IS_DIRECTORY ${entry} OR NOT name MATCHES "^v([0-9]+)$")
      continue()
    endif()
    set(n ${CMAKE_MATCH_1})
    if(NOT n MATCHES "^(0|[1-9][0-9]*)$")
      message(FATAL_ERROR " ${dir}/${name}/: a version directory is named v<N> with no zero before the number")
    elseif(n IN_LIST envelopes)
      continue()
    elseif(NOT ${entry}/version.hpp IN_LIST headers)
      message(FATAL_ERROR " ${dir}/${name}/ holds no version.hpp: every version directory declares its version there")
    endif()
    list(APPEND numbers ${n})
  endforeach()
  list(SORT numbers COMPARE NATURAL)
  set(${out} "${numbers}" PARENT_SCOPE)
endfunction()

function(vob_version_instances family)
  # The arguments up to the first RANGE, then each RANGE's own.
  set(group 0)
  set(args_0 "")
  foreach(arg IN LISTS ARGN)
    if(arg STREQUAL "RANGE")
      math(EXPR group "${group} + 1")
      set(args_${group} "")
    else()
      list(APPEND args_${group} "${arg}")
    endif()
  endforeach()
  cmake_parse_arguments(A "" "NAME;VERSIONS_IN;PER_SLICE" "ENVELOPE;INCLUDE;JSON;CLASSES;CODE" ${args_0})
  if(NOT A_NAME OR A_UNPARSED_ARGUMENTS OR (A_JSON AND (NOT A_PER_SLICE OR A_PER_SLICE LESS 1)))
    message(FATAL_ERROR "vob_version_instances(${family}): NAME is needed, and PER_SLICE (1 or more) with JSON; "
                        "unknown arguments: ${A_UNPARSED_ARGUMENTS}")
  endif()
  set(where src/vob/${family})
  set(subdir "")
  set(namespace vob::${family})
  if(A_VERSIONS_IN)
    string(APPEND where /${A_VERSIONS_IN})
    set(subdir ${A_VERSIONS_IN}/)
    string(REPLACE "/" "::" nested "${A_VERSIONS_IN}")
    string(APPEND namespace ::${nested})
  endif()
  vob_version_directories(numbers ${CMAKE_SOURCE_DIR} ${where} "${A_ENVELOPE}")
  set(counted ${numbers} ${A_ENVELOPE})
  list(SORT counted COMPARE NATURAL)
  list(LENGTH counted count)
  if(count EQUAL 0)
    message(FATAL_ERROR " ${where}/ holds no version directory v<N>/")
  endif()
  list(GET counted 0 oldest)
  list(GET counted -1 latest)

  # The ranges: each one's first version, classes and code.
  set(ranges "")
  set(range_lines "")
  set(any_code ${A_CODE})
  set(k 1)
  while(NOT k GREATER group)
    list(POP_FRONT args_${k} range)
    cmake_parse_arguments(R "" "FROM" "CLASSES;CODE" ${args_${k}})
    if(NOT range MATCHES "^[a-z_][a-z0-9_]*$" OR NOT R_FROM MATCHES "^[0-9]+$" OR R_UNPARSED_ARGUMENTS
       OR (k GREATER 1 AND NOT R_FROM GREATER previous_from) OR (k EQUAL 1 AND R_FROM GREATER oldest))
      message(FATAL_ERROR " vob_version_instances(${family}): RANGE ${range} FROM ${R_FROM}: a range is a name, "
                          "then FROM a number above the last range's (the first at or below the oldest version, "
                          "${oldest}), then CLASSES and CODE; unknown arguments: ${R_UNPARSED_ARGUMENTS}")
    endif()
    list(APPEND ranges ${range})
    set(range_from_${range} ${R_FROM})
    set(range_classes_${range} ${R_CLASSES})
    set(range_code_${range} ${R_CODE})
    string(APPEND range_lines "inline constexpr unsigned ${range}_from = ${R_FROM};\n")
    set(previous_from ${R_FROM})
    list(APPEND any_code ${R_CODE})
    math(EXPR k "${k} + 1")
  endwhile()
  # The classes and the code of each version: those of every version, then those of the last range
  # that starts at or below it.
  foreach(n IN LISTS numbers)
    set(classes_of_${n} ${A_CLASSES})
    set(code_of_${n} ${A_CODE})
    set(range_of_n "")
    foreach(range IN LISTS ranges)
      if(NOT n LESS range_from_${range})
        set(range_of_n ${range})
      endif()
    endforeach()
    if(NOT range_of_n STREQUAL "")
      list(APPEND classes_of_${n} ${range_classes_${range_of_n}})
      list(APPEND code_of_${n} ${range_code_${range_of_n}})
    endif()
  endforeach()

  set(out ${CMAKE_BINARY_DIR}/generated/vob/${family})
  set(banner "// Written by the build from the version directories ${where}/v<N>/\n")
  string(APPEND banner "// (vob_version_instances in cmake/version_instances.cmake); do not edit.\n")

  if(range_lines)
    set(range_lines "\n// The first version of each range of versions built on templates of their own.\n${range_lines}")
  endif()
  file(CONFIGURE OUTPUT ${out}/${A_NAME}_numbers.hpp @ONLY CONTENT "${banner}\
#pragma once

namespace ${namespace} {

// The numbers of the oldest and the latest version directory.
inline constexpr unsigned oldest_version = ${oldest};
inline constexpr unsigned latest_version = ${latest};
${range_lines}
}  // namespace ${namespace}
")

  set(includes "")
  set(checks "")
  set(found "")
  foreach(n IN LISTS numbers)
    string(APPEND includes "#include \"vob/${family}/${subdir}v${n}/version.hpp\"\n")
    string(APPEND checks "static_assert(v${n}::Version::number == ${n}, \"${where}/v${n}/version.hpp: its Version is not numbered ${n}\");\n")
    list(APPEND found "v${n}::Version")
  endforeach()
  string(JOIN ", " found ${found})
  file(CONFIGURE OUTPUT ${out}/${A_NAME}_list.hpp @ONLY CONTENT "${banner}\
// Every version directory's version, oldest first.
#pragma once

${includes}#include \"vob/version_frame/frame.hpp\"

namespace ${namespace} {

${checks}
using VersionsFound = version_frame::Versions<${found}>;

}  // namespace ${namespace}
")

  if(any_code)
    vob_version_own_lines(lines "${numbers}" code "template struct ")
    file(CONFIGURE OUTPUT ${out}/${A_NAME}_code.inc @ONLY CONTENT "${banner}\
// The shared code of every version, compiled once, in the source file that includes this.
${lines}")
  endif()
  if(NOT A_JSON)
    return()
  endif()

  vob_version_own_lines(classes "${numbers}" classes "extern template struct ")
  vob_version_instance_lines(lines "${numbers}" "${A_JSON}" "VOB_JSON_EXTERN(" ");")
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
    vob_version_own_lines(classes "${slice_numbers}" classes "template struct ")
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
