# How our own code is compiled, in the main build and in the fuzz build (fuzz/) alike: C++17
# without extensions, and our warnings, which targets take from project_warnings (kept off
# the generated loader and off stb_image's decoder).
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

option(WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE -Wall -Wextra -Wpedantic
                       $<$<BOOL:${WARNINGS_AS_ERRORS}>:-Werror>)
