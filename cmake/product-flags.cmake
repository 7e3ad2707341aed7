# Flags shared by every target built from product code: no exceptions, no
# RTTI, no hidden runtime calls for static locals.
if(CMAKE_CXX_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC")
    # CMake's defaults turn on exceptions and RTTI, and in Debug run-time
    # checks that call into the C runtime.
    foreach(flags CMAKE_CXX_FLAGS CMAKE_CXX_FLAGS_DEBUG)
        string(REGEX REPLACE "/EHsc|/GR|/RTC1" "" ${flags} "${${flags}}")
    endforeach()
endif()

function(pointrec_product_flags target)
    if(CMAKE_CXX_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC")
        # /Zl: the objects name no default C runtime library; the static
        # runtime setting keeps the headers from declaring its calls as imports.
        target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:/W4;/EHs-c-;/GR-;/Zc:threadSafeInit-;/Zl>")
        set_property(TARGET ${target} PROPERTY MSVC_RUNTIME_LIBRARY MultiThreaded)
        return()
    endif()
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wshadow
        -fno-exceptions -fno-rtti -fno-threadsafe-statics
        # Tests throw from the fake platform through product frames.
        $<$<NOT:$<STREQUAL:${POINTREC_PLATFORM},win32>>:-fasynchronous-unwind-tables>)
endfunction()

# Link-time optimisation of the optimised (Release) program: the hot path
# crosses many small files. The objects stay usable without it (fat), so the
# tests link the same library as they are. Chosen per configuration, so that a
# multi-configuration build gets it in Release alone.
option(POINTREC_LTO "Optimise the program across its files at link time" ON)
function(pointrec_link_time_optimisation target)
    # The Windows linkers optimise nothing across the files of a library (the
    # cross linker's plugin crashes, see below, and clang-cl's build has no
    # link-time step): there the product library is compiled as one file, so
    # that its hot path is inlined all the same.
    get_target_property(type ${target} TYPE)
    if(POINTREC_LTO AND POINTREC_PLATFORM STREQUAL "win32" AND type STREQUAL "STATIC_LIBRARY")
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
        # One file is still not the whole program to GCC: its functions may be
        # called from elsewhere, so it inlines far less of the hot path than
        # the link-time build does (a call and the Windows ABI's register saves
        # for each field of every line) unless it may grow the code more.
        # clang-cl gets the same from the functions of that path, marked
        # POINTREC_LINE_PATH (platform/compiler.h).
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE "$<$<CONFIG:Release>:--param=max-inline-insns-auto=400;--param=max-inline-insns-single=800;--param=inline-unit-growth=300>")
        endif()
    endif()
    if(NOT POINTREC_LTO OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        return()
    endif()
    set(release "$<CONFIG:Release>")
    target_compile_options(${target} PRIVATE "$<${release}:-flto=auto;-ffat-lto-objects>")
    target_link_options(${target} PRIVATE "$<${release}:-flto=auto>")
    # The cross linker's plugin crashes on programs without a C runtime;
    # the compiler driver then runs the optimiser itself, from the fat objects.
    if(POINTREC_PLATFORM STREQUAL "win32")
        target_link_options(${target} PRIVATE "$<${release}:-fno-use-linker-plugin>")
    endif()
endfunction()
