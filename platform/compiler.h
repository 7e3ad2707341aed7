// The few compiler-specific spellings the product code needs, in one place:
// GCC and Clang spell them one way, the MSVC dialect another.
#pragma once

#if defined(_MSC_VER)
#include <cstddef>
// Declared here rather than through <intrin.h>, which drags in half of the
// C library's headers; the pragma makes both calls compile to inline code.
extern "C" void* _ReturnAddress();
extern "C" void* memcpy(void* destination, const void* source, std::size_t count);
#pragma intrinsic(_ReturnAddress, memcpy)
#define POINTREC_NOINLINE __declspec(noinline)
#define POINTREC_RETURN_ADDRESS() _ReturnAddress()
#define POINTREC_COPY_BYTES(destination, source, count) memcpy(destination, source, count)
#else
// Kept out of line where the return address must name the caller.
#define POINTREC_NOINLINE __attribute__((noinline))
#define POINTREC_RETURN_ADDRESS() __builtin_return_address(0)
// A fixed-size copy the compiler turns into plain loads and stores.
#define POINTREC_COPY_BYTES(destination, source, count) __builtin_memcpy(destination, source, count)
#endif
