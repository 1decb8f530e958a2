# Warnings and sanitizers for every target of the project.
add_compile_options(-Wall -Wextra)
if(QRW_WERROR)
  add_compile_options(-Werror)
endif()
if(QRW_SANITIZE)
  add_compile_options(-fsanitize=${QRW_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${QRW_SANITIZE})
endif()
