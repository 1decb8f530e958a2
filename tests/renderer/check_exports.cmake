# Fails unless the library's dynamic symbol table defines exactly the 21
# exports (sanitizer run-time hooks aside).
set(expected
  FormatSupported FreeDevicePointerList GetCLDevices GetPixelData GetSelectedDevice RenderPipeline
  RenderThumbnail SelectDevice SetFalseColorMap ToggleLUT UpdateLUT UpdateLUTIntensity deleteCharArray
  deleteWCharArray getUtf16LogQueueSize getUtf8LogQueueSize popUtf16LogEntry popUtf8LogEntry
  setLogCallbacks setUseLogQueue waitForAnyLogEntry)
# A PE file (OBJDUMP given) lists its exports in the name pointer table of
# `objdump -p`; an ELF file in `nm -D`.
if(OBJDUMP)
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE status)
  set(pattern "^\t\\[ *[0-9]+\\] ([A-Za-z_][A-Za-z0-9_]*)$")
else()
  execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE status)
  set(pattern "^[0-9a-fA-F]* *[A-Za-z] ([^ @]+)")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not list the symbols of ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${table}")
set(found "")
foreach(line IN LISTS lines)
  if(line MATCHES "${pattern}")
    set(name ${CMAKE_MATCH_1})
    if(NOT name MATCHES "^__(asan|ubsan|lsan|sanitizer)_")
      list(APPEND found ${name})
    endif()
  endif()
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported symbols differ\n  expected: ${expected}\n  found:    ${found}")
endif()
