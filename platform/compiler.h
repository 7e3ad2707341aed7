// The few compiler-specific spellings the product code needs, in one place:
// GCC and Clang spell them one way, the MSVC dialect another.
#pragma once

#include <cstdint>

#if defined(_MSC_VER)
#include <cstddef>
// Declared here rather than through <intrin.h>, which drags in half of the
// C library's headers; the pragma makes the calls compile to inline code.
extern "C" void* _ReturnAddress();
extern "C" void* memcpy(void* destination, const void* source, std::size_t count);
extern "C" unsigned char _BitScanForward64(unsigned long* index, unsigned __int64 mask);
#pragma intrinsic(_ReturnAddress, memcpy, _BitScanForward64)
#define POINTREC_NOINLINE __declspec(noinline)
#define POINTREC_ALWAYS_INLINE __forceinline
#define POINTREC_FLATTEN
// A function of the per-line path. clang-cl compiles the Windows program's
// library as one file, with no link-time step, and of itself kept that path
// in eight calls a line, each saving the callee-saved XMM registers of the
// Windows ABI: there the function is inlined into its callers in that file
// (its out-of-line copy stays for the others). cl.exe has no such spelling
// short of making the function inline.
#if defined(__clang__)
#define POINTREC_LINE_PATH __attribute__((always_inline))
#else
#define POINTREC_LINE_PATH
#endif
#define POINTREC_RETURN_ADDRESS() _ReturnAddress()
#define POINTREC_COPY_BYTES(destination, source, count) memcpy(destination, source, count)
// The number of zero bits below the lowest set bit of a non-zero value.
#if defined(__clang__)
// As bsf with a rep prefix, the form GCC gives it: bsf leaves its register
// as it was for a zero value, so it waits on that register's last writer,
// which can tie a line's scans to the line before. Processors that have
// tzcnt run that instead, which does not wait; the others run bsf, with the
// same answer for a non-zero value.
inline uint32_t trailing_zero_bits(uint64_t value) {
    uint64_t index;
    __asm__("rep bsfq %1, %0" : "=r"(index) : "r"(value));
    return static_cast<uint32_t>(index);
}
#else
inline uint32_t trailing_zero_bits(uint64_t value) {
    unsigned long index = 0;
    _BitScanForward64(&index, value);
    return static_cast<uint32_t>(index);
}
#endif
#else
// Kept out of line where the return address must name the caller.
#define POINTREC_NOINLINE __attribute__((noinline))
// Kept inline where a call would cost more than the work of the function.
#define POINTREC_ALWAYS_INLINE __attribute__((always_inline)) inline
// Everything it calls inlined into it (where the compiler can see it: with
// link-time optimisation, across files).
#define POINTREC_FLATTEN __attribute__((flatten))
// A function of the per-line path, left to the compiler: GCC inlines it by link-time
// optimisation or, in the one-file mingw-w64 build, by its inlining settings.
#define POINTREC_LINE_PATH
#define POINTREC_RETURN_ADDRESS() __builtin_return_address(0)
// A fixed-size copy the compiler turns into plain loads and stores.
#define POINTREC_COPY_BYTES(destination, source, count) __builtin_memcpy(destination, source, count)
// The number of zero bits below the lowest set bit of a non-zero value.
inline uint32_t trailing_zero_bits(uint64_t value) { return static_cast<uint32_t>(__builtin_ctzll(value)); }
#endif

// A byte's value, loaded into the whole of a register. Outside innermost
// loops clang loads a byte that it only compares into the low eight bits of
// a register, and the load then waits on whatever last wrote that register:
// on the per-line path that tied a number's sign to the value of the field
// before it. GCC always loads the whole register.
#if defined(__clang__)
inline uint32_t whole_byte(const char* at) {
    uint32_t value = static_cast<unsigned char>(*at);
    __asm__("" : "+r"(value));
    return value;
}
#else
inline uint32_t whole_byte(const char* at) { return static_cast<unsigned char>(*at); }
#endif
