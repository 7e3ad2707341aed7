# The Windows program: no C runtime, process_start (in win32.cpp) as the process entry,
# imports from KERNEL32 and USER32 only.
add_executable(pointrec platform/win32.cpp platform/win32_runtime.cpp)
pointrec_product_flags(pointrec)
pointrec_link_time_optimisation(pointrec)
target_link_libraries(pointrec PRIVATE pointrec_core)

if(CMAKE_CXX_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC")
    # cl.exe or clang-cl with link.exe or lld-link. Without a C runtime the
    # program brings its own stack probe, and its import libraries come from
    # the two .def files that list the calls it makes.
    enable_language(ASM_MASM)
    # CMake's default list of Windows libraries, linked into every program.
    set(CMAKE_CXX_STANDARD_LIBRARIES "")
    target_sources(pointrec PRIVATE platform/win32_chkstk.asm)
    set_source_files_properties(platform/win32_runtime.cpp PROPERTIES COMPILE_OPTIONS "/Oi-")
    foreach(target pointrec pointrec_core)
        target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:/GS->)
    endforeach()
    find_program(POINTREC_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 llvm-dlltool-15 llvm-dlltool-16)
    foreach(dll kernel32 user32)
        set(def ${PROJECT_SOURCE_DIR}/platform/${dll}.def)
        set(lib ${CMAKE_CURRENT_BINARY_DIR}/${dll}.lib)
        if(POINTREC_DLLTOOL)
            set(make_lib ${POINTREC_DLLTOOL} -m i386:x86-64 -d ${def} -l ${lib})
        else()
            # lib.exe makes the same import library on a Windows machine.
            set(make_lib ${CMAKE_AR} /nologo /machine:x64 /def:${def} /out:${lib})
        endif()
        add_custom_command(OUTPUT ${lib} COMMAND ${make_lib} DEPENDS ${def} VERBATIM)
        list(APPEND import_libraries ${lib})
    endforeach()
    add_custom_target(pointrec_import_libraries DEPENDS ${import_libraries})
    add_dependencies(pointrec pointrec_import_libraries)
    target_link_libraries(pointrec PRIVATE ${import_libraries})
    target_link_options(pointrec PRIVATE
        # CancelSynchronousIo came with Windows 6.0 (Vista): the oldest the program runs on.
        /NODEFAULTLIB /ENTRY:process_start /SUBSYSTEM:CONSOLE,6.0 /MANIFEST:NO)
    set_property(TARGET pointrec APPEND PROPERTY LINK_DEPENDS ${import_libraries})
    # The companions, like the test suite's launchers, need a C runtime,
    # which this build cannot assume; the .zip ships the mingw-w64 build.
    set(POINTREC_COMPANIONS "")
    return()
endif()

# The copies the compiler calls stay plain code: never turned back into calls of themselves.
set_source_files_properties(platform/win32_runtime.cpp PROPERTIES
    COMPILE_OPTIONS "-fno-builtin;-fno-tree-loop-distribute-patterns;-fno-lto")
foreach(target pointrec pointrec_core)
    target_compile_options(${target} PRIVATE -fno-stack-protector -ffreestanding)
endforeach()
target_link_options(pointrec PRIVATE
    -nostdlib -mconsole -static
    -Wl,--entry=process_start -Wl,--subsystem,console
    # CancelSynchronousIo came with Windows 6.0 (Vista): the oldest the program runs on.
    -Wl,--major-subsystem-version,6 -Wl,--minor-subsystem-version,0
    -Wl,--major-os-version,6 -Wl,--minor-os-version,0)
# libgcc supplies the stack probe that large frames call.
target_link_libraries(pointrec PRIVATE kernel32 user32 gcc)

