# A piece of the build that another needs stops the configuration when it is
# missing, instead of leaving out what needs it.
#   qrw_require_targets(<what needs them> <target>...)
function(qrw_require_targets what)
  foreach(target ${ARGN})
    if(NOT TARGET ${target})
      message(FATAL_ERROR "${what} needs the target ${target}, which this build does not define")
    endif()
  endforeach()
endfunction()
