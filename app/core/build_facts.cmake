# Generates the build's facts for quarvo_core: the MD5 digest of every file
# the build installs under bin/, the source commit and its time, the version
# texts, the crash-report endpoint and the deployment's addresses. The source is written at build time, after the
# install files are built, and only rewritten when a fact changed.
#
#   qrw_build_facts(<library> ENTRIES <install name> <target or file> ...)
#
# An entry names a target (its built file is hashed and built first) or a file.
set(QRW_BUILD_FACTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/generate_build_facts.cmake)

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

  set(git_dir "")
  if(EXISTS ${CMAKE_SOURCE_DIR}/.git)
    set(git_dir ${CMAKE_SOURCE_DIR})
  endif()
  # Runs at every build (the commit may have moved); writes only on a change.
  add_custom_target(${library}_build_facts
    COMMAND ${CMAKE_COMMAND}
      -DENTRIES_FILE=${entries_file}
      -DOUT=${out}
      -DSOURCE_DIR=${git_dir}
      -DAPP_VERSION=${PROJECT_VERSION}${QRW_VERSION_SUFFIX}
      -DTOOLKIT_VERSION=${Qt6Core_VERSION}
      -DRUNTIME_VERSION=${CMAKE_CXX_COMPILER_ID}-${CMAKE_CXX_COMPILER_VERSION}
      "-DCRASH_ENDPOINT=${QRW_CRASH_REPORT_ENDPOINT}"
      "-DUPDATE_HOST=${QRW_UPDATE_HOST}"
      "-DPRODUCT_PAGE_URL=${QRW_PRODUCT_PAGE_URL}"
      "-DDOCUMENTATION_URL=${QRW_DOCUMENTATION_URL}"
      "-DFORUM_URL=${QRW_FORUM_URL}"
      "-DNDI_HOST=${QRW_NDI_HOST}"
      -P ${QRW_BUILD_FACTS_SCRIPT}
    BYPRODUCTS ${out}
    DEPENDS ${depends} ${QRW_BUILD_FACTS_SCRIPT}
    VERBATIM)
  if(targets)
    add_dependencies(${library}_build_facts ${targets})
  endif()
  target_sources(${library} PRIVATE ${out})
  add_dependencies(${library} ${library}_build_facts)
endfunction()
