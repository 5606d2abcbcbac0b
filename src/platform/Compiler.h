// What the compiler is told beyond standard C++, behind names of our own
// so that the portable code builds with every compiler of the platforms.
#pragma once

#if defined(__MINGW32__)
// The function takes a printf format as argument f, its values from a on;
// on Windows the build asks the runtime for C99's formats (%zu, %lld),
// which GCC checks as gnu_printf.
#define ZEB_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))
#elif defined(__GNUC__)
// The function takes a printf format as argument f, its values from a on.
#define ZEB_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define ZEB_PRINTF(f, a)
#endif
