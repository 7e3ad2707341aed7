# The Windows program: no C runtime, process_start (in win32.cpp) as the process entry,
# imports from KERNEL32 and USER32 only.
add_executable(pointrec platform/win32.cpp platform/win32_runtime.cpp)
pointrec_product_flags(pointrec)
pointrec_link_time_optimisation(pointrec)
# The copies the compiler calls stay plain code: never turned back into calls of themselves.
set_source_files_properties(platform/win32_runtime.cpp PROPERTIES
    COMPILE_OPTIONS "-fno-builtin;-fno-tree-loop-distribute-patterns;-fno-lto")
target_link_libraries(pointrec PRIVATE pointrec_core)
foreach(target pointrec pointrec_core)
    target_compile_options(${target} PRIVATE -fno-stack-protector -ffreestanding)
endforeach()
target_link_options(pointrec PRIVATE
    -nostdlib -mconsole -static
    -Wl,--entry=process_start -Wl,--subsystem,console)
# libgcc supplies the stack probe that large frames call.
target_link_libraries(pointrec PRIVATE kernel32 user32 gcc)

# A launcher of the test suite's own, with an ordinary runtime: it starts the
# program with a null standard handle.
add_executable(null_launcher tests/e2e/null_launcher.cpp)
target_link_options(null_launcher PRIVATE -static)

# And one that gives it an anonymous pipe (CreatePipe) on standard input.
add_executable(pipe_launcher tests/e2e/pipe_launcher.cpp)
target_link_options(pipe_launcher PRIVATE -static)
