# Every target of ours links tessarind_options: warnings, and the sanitizers when asked for.
add_library(tessarind_options INTERFACE)
target_compile_options(tessarind_options INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
if(TESSARIND_WERROR)
    target_compile_options(tessarind_options INTERFACE -Werror)
endif()
if(TESSARIND_FUZZ)
    # Coverage for libFuzzer in every library the fuzz targets link.
    target_compile_options(tessarind_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
if(TESSARIND_SANITIZE)
    target_compile_options(tessarind_options INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(tessarind_options INTERFACE -fsanitize=address,undefined)
endif()
