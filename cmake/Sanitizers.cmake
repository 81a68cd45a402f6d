# AddressSanitizer and UndefinedBehaviorSanitizer for the whole build. UBSan
# does not recover, so that any finding fails the test that triggered it.
if(YELMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
