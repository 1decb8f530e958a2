# cmake -DPARTS=<a;b;...> -DOUT=<file> -P join_files.cmake
# Writes the parts one after the other into OUT, each after a #line marker
# naming its source file, so that compiler and simulator messages give the
# part's own file and line.
set(text "")
foreach(part IN LISTS PARTS)
  file(READ ${part} body)
  get_filename_component(base ${part} NAME)
  string(APPEND text "#line 1 \"${base}\"\n${body}")
  if(NOT body MATCHES "\n$")
    string(APPEND text "\n")
  endif()
endforeach()
file(WRITE ${OUT}.tmp "${text}")
file(RENAME ${OUT}.tmp ${OUT})
