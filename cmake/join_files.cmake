# cmake -DPARTS=<a;b;...> -DOUT=<file> -P join_files.cmake
# Writes the parts one after the other into OUT, each with a line naming its
# source file, so compiler messages about the joined file can be traced back.
set(text "")
foreach(part IN LISTS PARTS)
  file(READ ${part} body)
  get_filename_component(base ${part} NAME)
  string(APPEND text "// ---- ${base}\n${body}")
  if(NOT body MATCHES "\n$")
    string(APPEND text "\n")
  endif()
endforeach()
file(WRITE ${OUT}.tmp "${text}")
file(RENAME ${OUT}.tmp ${OUT})
