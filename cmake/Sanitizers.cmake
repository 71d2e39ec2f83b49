#[[ VELMORA_SANITIZE=address|thread: the sanitizer builds of CI
    (scripts/run-tests.sh). "address" adds UndefinedBehaviorSanitizer with
    out-of-range float-to-integer conversions, and undefined behaviour aborts
    instead of printing and going on, so that every report fails its test.
    -O1 -g1 keeps stack traces whole and the build short. ]]
set(VELMORA_SANITIZE "" CACHE STRING "Build with a sanitizer: address (with undefined) or thread")
set_property(CACHE VELMORA_SANITIZE PROPERTY STRINGS "" address thread)

if(VELMORA_SANITIZE STREQUAL "address")
  set(lx_sanitize_flags -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
elseif(VELMORA_SANITIZE STREQUAL "thread")
  set(lx_sanitize_flags -fsanitize=thread)
elseif(NOT VELMORA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VELMORA_SANITIZE is address, thread or empty, not '${VELMORA_SANITIZE}'")
endif()

if(lx_sanitize_flags)
  add_compile_options(${lx_sanitize_flags} -fno-omit-frame-pointer -O1 -g1)
  add_link_options(${lx_sanitize_flags})
endif()
