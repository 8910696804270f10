// CVR30_ADDRESS_SANITIZER is defined where the build runs under AddressSanitizer (GCC says so
// by __SANITIZE_ADDRESS__, Clang by __has_feature), and the sanitizer's interface is included
// then: the memory pool marks what it has not handed out, and tests look at those marks or
// leave out what the sanitizer cannot run.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define CVR30_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CVR30_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef CVR30_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif
