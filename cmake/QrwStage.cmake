# The build tree holds a ready installation folder, `stage/`, laid out as an
# installed copy is: the program at its root and the run-time libraries and the
# kernel source under `bin/`. The program and the tests run with `stage/` as
# their working folder, because every run-time path is relative to it.
set(QRW_STAGE_DIR ${CMAKE_BINARY_DIR}/stage)
set(QRW_STAGE_BIN ${QRW_STAGE_DIR}/bin)
set(QRW_JOIN_FILES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/join_files.cmake)
file(MAKE_DIRECTORY ${QRW_STAGE_BIN})

# Puts a run-time library into stage/bin (and bin/ of an install).
function(qrw_stage_library target)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${QRW_STAGE_BIN}
    RUNTIME_OUTPUT_DIRECTORY ${QRW_STAGE_BIN})
  install(TARGETS ${target} LIBRARY DESTINATION bin RUNTIME DESTINATION bin)
endfunction()

# Joins source parts, in order, into one data file in stage/bin (and installs
# it to bin/). The path of the joined file is kept in the global property
# <target>_FILE, for the targets that read or hash it.
function(qrw_stage_joined_file target name)
  set(out ${QRW_STAGE_BIN}/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} "-DPARTS=${ARGN}" -DOUT=${out} -P ${QRW_JOIN_FILES_SCRIPT}
    DEPENDS ${ARGN} ${QRW_JOIN_FILES_SCRIPT} VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${out})
  set_property(GLOBAL PROPERTY ${target}_FILE ${out})
  install(FILES ${out} DESTINATION bin)
endfunction()
