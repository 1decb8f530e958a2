# Reads a Windows DLL's export table: the host library must offer the
# program its classes and the plug-ins its C interface, and must not offer
# the compiler's run-time that it links in statically (a plug-in linking
# both it and its own copy then fails on names defined twice).
#   cmake -DOBJDUMP=<objdump> -DLIBRARY=<dll> -P dll_exports_check.cmake
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${LIBRARY}")
endif()
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(.*)" table "${dump}")
string(REGEX MATCHALL "\\] [A-Za-z_][A-Za-z0-9_@$.]*" lines "${CMAKE_MATCH_1}")
set(names "")
foreach(line ${lines})
  string(SUBSTRING "${line}" 2 -1 name)
  list(APPEND names ${name})
endforeach()
list(LENGTH names count)
if(count EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} exports nothing")
endif()
# The C interface, then one mark of each class the program uses (mangled
# names hold <length><name>) and the meta-object of a QObject class.
foreach(wanted QrwMessengerSend QrwPluginRegistrarGetTextureRegistrar "4host4Host" "4host11TextureView"
    "4host16PluginRegistrant" "4host15TextureRegistry" "4host13SmoothReducer" "4host4Host16staticMetaObject")
  set(found ${names})
  list(FILTER found INCLUDE REGEX "${wanted}")
  if(NOT found)
    message(FATAL_ERROR "${LIBRARY} does not export ${wanted} (${count} exports)")
  endif()
endforeach()
foreach(unwanted "^_Unwind_" "^__gxx_personality" "^__cxa_" "^_ZNSt" "^_ZSt" "^__gcc_" "^_ZN9__gnu_cxx")
  set(found ${names})
  list(FILTER found INCLUDE REGEX "${unwanted}")
  if(found)
    list(GET found 0 first)
    message(FATAL_ERROR "${LIBRARY} re-exports the compiler's run-time: ${first}")
  endif()
endforeach()
message(STATUS "${LIBRARY}: ${count} exports, the classes and the C interface, no run-time")
