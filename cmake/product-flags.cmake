# Flags shared by every target built from product code: no exceptions, no
# RTTI, no hidden runtime calls for static locals.
function(pointrec_product_flags target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wshadow
        -fno-exceptions -fno-rtti -fno-threadsafe-statics
        # Tests throw from the fake platform through product frames.
        $<$<NOT:$<STREQUAL:${POINTREC_PLATFORM},win32>>:-fasynchronous-unwind-tables>)
endfunction()
