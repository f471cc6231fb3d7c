# With TAVREL_SANITIZE every target is built and linked with ASan and UBSan; UBSan findings abort.
if(TAVREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()
