# Cross-compiling the Windows program in the MSVC dialect and ABI on Debian:
# clang in its cl.exe guise, lld-link and the LLVM binary tools. Debian has no
# Windows SDK, so the mingw-w64 headers stand in for it (windows.h and the C
# headers) together with the freestanding parts of its C++ library headers.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

find_program(CMAKE_CXX_COMPILER NAMES clang-cl clang-cl-14 clang-cl-15 clang-cl-16 REQUIRED)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)
find_program(CMAKE_LINKER NAMES lld-link lld-link-14 lld-link-15 lld-link-16 REQUIRED)
find_program(CMAKE_AR NAMES llvm-lib llvm-lib-14 llvm-lib-15 llvm-lib-16 REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES llvm-rc llvm-rc-14 llvm-rc-15 llvm-rc-16)
find_program(CMAKE_MT NAMES llvm-mt llvm-mt-14 llvm-mt-15 llvm-mt-16)
find_program(CMAKE_ASM_MASM_COMPILER NAMES llvm-ml llvm-ml-14 llvm-ml-15 llvm-ml-16 REQUIRED)
set(CMAKE_ASM_MASM_FLAGS_INIT "-m64")

# No C runtime to link a test program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(mingw_headers /usr/x86_64-w64-mingw32/include)
file(GLOB cxx_headers LIST_DIRECTORIES true /usr/lib/gcc/x86_64-w64-mingw32/*-win32/include/c++)
list(GET cxx_headers 0 cxx_headers)
if(NOT EXISTS ${mingw_headers}/windows.h OR NOT EXISTS ${cxx_headers}/cstdint)
    message(FATAL_ERROR "clang-cl build: needs the mingw-w64 headers (apt-get install g++-mingw-w64-x86-64 mingw-w64-x86-64-dev)")
endif()
# Those headers take their GNU branches only for a compiler that says it is
# one; the language dialect stays that of cl.exe. __STRICT_ANSI__ is what a
# GNU compiler defines for a standard (extension-free) C++ mode.
set(CMAKE_CXX_FLAGS_INIT
    "-imsvc ${cxx_headers} -imsvc ${cxx_headers}/x86_64-w64-mingw32 -imsvc ${mingw_headers} /clang:-fgnuc-version=12 -D__STRICT_ANSI__")
