# The fuzz build: clang only. Every project source is built with
# AddressSanitizer and UndefinedBehaviorSanitizer, and instrumented for
# libFuzzer's coverage; the fuzz targets themselves link libFuzzer's main
# (fuzz/CMakeLists.txt). A sanitizer report ends the process: no recovery.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT CMAKE_C_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR
    "KORVEL_FUZZ needs clang for C and C++ (libFuzzer):\n"
    "  CC=clang CXX=clang++ cmake -S <src> -B <build> -DKORVEL_FUZZ=ON")
endif()

set(KORVEL_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all)
add_compile_options(${KORVEL_SANITIZE} -fsanitize=fuzzer-no-link -fno-omit-frame-pointer)
add_link_options(${KORVEL_SANITIZE})
