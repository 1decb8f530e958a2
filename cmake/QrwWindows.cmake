# Pieces of the Windows build (MinGW): import libraries made from a header's
# exports, the application manifest, and the compiler's run-time DLLs in bin/.

# An import library `target` of `dll` holding every function that `header`
# declares with `marker` in front. Made at configure time: dlltool is quick.
function(qrw_add_import_library target dll header marker)
  file(STRINGS ${header} lines REGEX "^${marker} ")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^${marker} [^(]*[ *]([A-Za-z_][A-Za-z0-9_]*)\\(")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "no ${marker} functions in ${header}")
  endif()
  list(JOIN names "\n" exports)
  set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
  set(lib ${CMAKE_CURRENT_BINARY_DIR}/lib${target}.dll.a)
  file(WRITE ${def} "LIBRARY ${dll}\nEXPORTS\n${exports}\n")
  execute_process(COMMAND ${CMAKE_DLLTOOL} -d ${def} -D ${dll} -l ${lib} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CMAKE_DLLTOOL} failed on ${def}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${lib})
endfunction()

# Links the application manifest into a Windows program: it declares
# Windows 10 and 11 (without it the version calls answer as Windows 8), the
# UTF-8 code page for the narrow calls, and paths past MAX_PATH.
function(qrw_add_windows_manifest target)
  if(NOT WIN32)
    return()
  endif()
  set(manifest ${QRW_WINDOWS_SUPPORT_DIR}/application.manifest)
  set(rc ${CMAKE_BINARY_DIR}/application_manifest.rc)
  # 1 is the program's manifest, 24 the resource type of manifests.
  file(CONFIGURE OUTPUT ${rc} CONTENT "1 24 \"${manifest}\"\n")
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${manifest})
endfunction()
set(QRW_WINDOWS_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR}/windows)

# Links a version resource into a Windows program: what Explorer's Details
# show, and the company and product names the program's per-user folder is
# named after (app/core/user_application_folders.h). The versions are the
# project's, the fourth number 0.
#   qrw_add_windows_version_resource(target COMPANY <name> PRODUCT <name>
#                                    DESCRIPTION <text> COPYRIGHT <text>)
function(qrw_add_windows_version_resource target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "COMPANY;PRODUCT;DESCRIPTION;COPYRIGHT" "")
  foreach(key COMPANY PRODUCT DESCRIPTION COPYRIGHT)
    if(NOT arg_${key})
      message(FATAL_ERROR "qrw_add_windows_version_resource(${target}) needs ${key}")
    endif()
  endforeach()
  set(numbers "")
  foreach(part MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
      list(APPEND numbers 0)
    else()
      list(APPEND numbers ${PROJECT_VERSION_${part}})
    endif()
  endforeach()
  list(JOIN numbers "," version_numbers)
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  # The strings are UTF-8 (the code page pragma); 0x409 1200 is US English
  # in UTF-16, the table the strings stand in.
  file(CONFIGURE OUTPUT ${rc} @ONLY CONTENT [=[#pragma code_page(65001)
#include <winver.h>

1 VERSIONINFO
FILEVERSION @version_numbers@
PRODUCTVERSION @version_numbers@
FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
FILEFLAGS 0
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
FILESUBTYPE VFT2_UNKNOWN
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "CompanyName", "@arg_COMPANY@"
      VALUE "FileDescription", "@arg_DESCRIPTION@"
      VALUE "FileVersion", "@PROJECT_VERSION@"
      VALUE "InternalName", "@output_name@"
      VALUE "LegalCopyright", "@arg_COPYRIGHT@"
      VALUE "OriginalFilename", "@output_name@@CMAKE_EXECUTABLE_SUFFIX@"
      VALUE "ProductName", "@arg_PRODUCT@"
      VALUE "ProductVersion", "@PROJECT_VERSION@"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
]=])
  target_sources(${target} PRIVATE ${rc})
endfunction()

# The DLLs the compiler's code needs at run time, copied into stage/bin and
# bin/ of an install beside the libraries that need them.
function(qrw_stage_compiler_runtime)
  qrw_stage_compiler_runtime_in(bin ${ARGN})
endfunction()

# The same into a folder of the installation (relative to its root).
function(qrw_stage_compiler_runtime_in folder)
  if(NOT MINGW)
    return()
  endif()
  foreach(dll ${ARGN})
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "the compiler has no ${dll}")
    endif()
    file(COPY ${path} DESTINATION ${QRW_STAGE_DIR}/${folder})
    install(FILES ${path} DESTINATION ${folder})
  endforeach()
endfunction()

# The Qt DLLs a Windows program needs and the plug-ins it loads, staged beside
# it (and installed with it) as Qt lays out a deployment: the modules at the
# root, with the compiler's run-time DLLs they link, and each plug-in in the
# folder of its kind, where Qt looks beside the program.
#   qrw_stage_qt_runtime(target MODULES Qt6::Core ... PLUGINS <kind> <plug-in target> ...)
function(qrw_stage_qt_runtime target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(Q "" "" "MODULES;PLUGINS" ${ARGN})
  set(commands "")
  set(files "")
  foreach(module ${Q_MODULES})
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${module}> ${QRW_STAGE_DIR}/)
    install(FILES $<TARGET_FILE:${module}> DESTINATION .)
  endforeach()
  while(Q_PLUGINS)
    list(POP_FRONT Q_PLUGINS kind plugin)
    if(NOT TARGET ${plugin})
      message(FATAL_ERROR "Qt for Windows has no plug-in ${plugin}")
    endif()
    list(APPEND commands
      COMMAND ${CMAKE_COMMAND} -E make_directory ${QRW_STAGE_DIR}/${kind}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${plugin}> ${QRW_STAGE_DIR}/${kind}/)
    install(FILES $<TARGET_FILE:${plugin}> DESTINATION ${kind})
  endwhile()
  add_custom_target(${target}_qt_runtime ${commands} VERBATIM)
  add_dependencies(${target} ${target}_qt_runtime)
  qrw_stage_compiler_runtime_in(. libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
endfunction()

# On Windows, a DLL's exports are the names that its ELF version script
# `map` lists as global (through a module-definition file made from it).
function(qrw_windows_exports target map)
  if(NOT WIN32)
    return()
  endif()
  file(READ ${map} text)
  string(REGEX MATCH "global:([^}]*)local:" block "${text}")
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*;" names "${CMAKE_MATCH_1}")
  string(REPLACE ";;" "\n" exports "${names}")
  string(REPLACE ";" "" exports "${exports}")
  set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}_exports.def)
  file(CONFIGURE OUTPUT ${def} CONTENT "EXPORTS\n${exports}\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${map})
  target_sources(${target} PRIVATE ${def})
endfunction()

# A Windows path under Wine for a path of this machine (drive Z: is /).
function(qrw_wine_path out path)
  string(REPLACE "/" "\\" path "${path}")
  set(${out} "Z:${path}" PARENT_SCOPE)
endfunction()

# Cross-built programs (build steps, tests) run through a launcher that gives
# wine64 the DLLs they need: the staged ones, those of the Windows libraries
# in QRW_WINDOWS_PREFIX (Qt's among them) and the compiler's.
function(qrw_windows_wine_launcher)
  if(NOT (WIN32 AND CMAKE_CROSSCOMPILING AND QRW_WINE64))
    return()
  endif()
  set(dirs ${QRW_STAGE_DIR} ${QRW_STAGE_BIN})
  set(plugins "")
  foreach(prefix ${QRW_WINDOWS_PREFIX})
    if(IS_DIRECTORY ${prefix}/bin)
      list(APPEND dirs ${prefix}/bin)
    endif()
    if(IS_DIRECTORY ${prefix}/plugins)
      qrw_wine_path(plugins ${prefix}/plugins)
    endif()
  endforeach()
  foreach(dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${path}")
      get_filename_component(dir ${path} DIRECTORY)
      list(APPEND dirs ${dir})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(winepath "")
  foreach(dir ${dirs})
    qrw_wine_path(dir ${dir})
    string(APPEND winepath "${dir};")
  endforeach()
  string(REGEX REPLACE ";$" "" QRW_WINE_PATH "${winepath}")
  set(QRW_WINE_QT_PLUGINS "${plugins}")
  set(QRW_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(launcher ${CMAKE_BINARY_DIR}/wine-run.sh)
  configure_file(${QRW_WINDOWS_SUPPORT_DIR}/wine-run.sh.in ${launcher} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${launcher} PARENT_SCOPE)
endfunction()
