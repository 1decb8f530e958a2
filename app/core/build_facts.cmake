# The build's facts (build_facts.h): the MD5 digest of every file the build
# installs under bin/, the source commit and its time, the version texts, the
# crash-report endpoint and the deployment's addresses.
#
#   qrw_build_facts(<library> ENTRIES <install name> <target or file> ...)
#     An object library of this build's facts. Its source is written at build
#     time, after the install files are built, and only rewritten when a fact
#     changed. An entry names a target (its built file is hashed and built
#     first) or a file.
#   qrw_fixed_build_facts(<library>)
#     A static library of facts that no commit or install file changes: no
#     digests, a commit of zeros and no time; the rest as in this build.
#
# quarvo_core links the fixed facts, so that a commit or a renderer edit
# recompiles one source and relinks only the programs that link <library>:
# an object library's objects come before every archive on the link line, so
# the linker never takes the fixed ones there. Only executables link it.
set(QRW_BUILD_FACTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/generate_build_facts.cmake)

# The generator's arguments that both forms share.
function(qrw_build_facts_arguments out)
  set(${out}
    -DAPP_VERSION=${PROJECT_VERSION}${QRW_VERSION_SUFFIX}
    -DTOOLKIT_VERSION=${Qt6Core_VERSION}
    -DRUNTIME_VERSION=${CMAKE_CXX_COMPILER_ID}-${CMAKE_CXX_COMPILER_VERSION}
    "-DCRASH_ENDPOINT=${QRW_CRASH_REPORT_ENDPOINT}"
    "-DUPDATE_HOST=${QRW_UPDATE_HOST}"
    "-DPRODUCT_PAGE_URL=${QRW_PRODUCT_PAGE_URL}"
    "-DDOCUMENTATION_URL=${QRW_DOCUMENTATION_URL}"
    "-DFORUM_URL=${QRW_FORUM_URL}"
    "-DNDI_HOST=${QRW_NDI_HOST}"
    PARENT_SCOPE)
endfunction()

function(qrw_build_facts library)
  cmake_parse_arguments(F "" "" "ENTRIES" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/build_facts.cpp)
  set(entries_file ${CMAKE_CURRENT_BINARY_DIR}/generated/install_entries.txt)
  set(content "")
  set(depends "")
  set(targets "")
  list(LENGTH F_ENTRIES count)
  math(EXPR odd "${count} % 2")
  if(odd)
    message(FATAL_ERROR "qrw_build_facts: ENTRIES must come in pairs of install name and target or file")
  endif()
  while(F_ENTRIES)
    list(POP_FRONT F_ENTRIES name source)
    if(TARGET ${source})
      string(APPEND content "${name}=$<TARGET_FILE:${source}>\n")
      list(APPEND targets ${source})
    else()
      string(APPEND content "${name}=${source}\n")
      list(APPEND depends ${source})
    endif()
  endwhile()
  file(GENERATE OUTPUT ${entries_file} CONTENT "${content}")

  # A source tree without its history (an unpacked archive) has no commit.
  set(git_dir "")
  if(EXISTS ${CMAKE_SOURCE_DIR}/.git)
    set(git_dir ${CMAKE_SOURCE_DIR})
  endif()
  qrw_build_facts_arguments(arguments)
  # Runs at every build (the commit may have moved); writes only on a change.
  add_custom_target(${library}_generate
    COMMAND ${CMAKE_COMMAND} -DENTRIES_FILE=${entries_file} -DOUT=${out} -DSOURCE_DIR=${git_dir} ${arguments}
      -P ${QRW_BUILD_FACTS_SCRIPT}
    BYPRODUCTS ${out}
    DEPENDS ${depends} ${QRW_BUILD_FACTS_SCRIPT}
    VERBATIM)
  if(targets)
    add_dependencies(${library}_generate ${targets})
  endif()
  add_library(${library} OBJECT ${out})
  target_include_directories(${library} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_dependencies(${library} ${library}_generate)
endfunction()

function(qrw_fixed_build_facts library)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/fixed_build_facts.cpp)
  qrw_build_facts_arguments(arguments)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DFIXED=ON -DOUT=${out} ${arguments} -P ${QRW_BUILD_FACTS_SCRIPT}
    DEPENDS ${QRW_BUILD_FACTS_SCRIPT}
    VERBATIM)
  add_library(${library} STATIC ${out})
  target_include_directories(${library} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()
