# The build tree holds a ready installation folder, `stage/`, laid out as an
# installed copy is: the program at its root and the run-time libraries and the
# kernel source under `bin/`. The program and the tests run with `stage/` as
# their working folder, because every run-time path is relative to it.
set(QRW_STAGE_DIR ${CMAKE_BINARY_DIR}/stage)
set(QRW_STAGE_BIN ${QRW_STAGE_DIR}/bin)
file(MAKE_DIRECTORY ${QRW_STAGE_BIN})

# Puts a run-time library into stage/bin (and bin/ of an install).
function(qrw_stage_library target)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${QRW_STAGE_BIN}
    RUNTIME_OUTPUT_DIRECTORY ${QRW_STAGE_BIN})
  install(TARGETS ${target} LIBRARY DESTINATION bin RUNTIME DESTINATION bin)
endfunction()

# Copies a data file into stage/bin when it changes (and installs it to bin/).
function(qrw_stage_file target source name)
  set(out ${QRW_STAGE_BIN}/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${out}
    DEPENDS ${source} VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${out})
  install(FILES ${source} DESTINATION bin RENAME ${name})
endfunction()
