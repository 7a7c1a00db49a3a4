# Sanitizer and fuzzing builds, each in its own build folder (scripts/sanitize.sh,
# scripts/fuzz.sh).
#   QM_SANITIZE=address  AddressSanitizer and UndefinedBehaviorSanitizer on every target
#   QM_SANITIZE=thread   ThreadSanitizer on every target
#   QM_FUZZ=ON           the libFuzzer targets of tests/fuzz (clang only)
set(QM_SANITIZE "" CACHE STRING "Sanitizers for the whole build: address (with undefined) or thread")
option(QM_FUZZ "Build the libFuzzer targets of tests/fuzz" OFF)

if(QM_SANITIZE STREQUAL "address")
  # Undefined behaviour stops the test that shows it instead of printing and going on.
  set(qm_san_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined
                   -fno-omit-frame-pointer)
elseif(QM_SANITIZE STREQUAL "thread")
  set(qm_san_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT QM_SANITIZE STREQUAL "")
  message(FATAL_ERROR "QM_SANITIZE must be empty, address or thread, not '${QM_SANITIZE}'")
endif()
if(qm_san_flags)
  add_compile_options(${qm_san_flags})
  add_link_options(${qm_san_flags})
endif()

if(QM_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QM_FUZZ needs clang (libFuzzer): configure with CMAKE_CXX_COMPILER=clang++")
endif()
