#pragma once

#include <cstdio>
#include <cstdlib>

// An invariant of the code under test. A broken one aborts, so libFuzzer
// keeps the input as a crash; assert() would vanish under NDEBUG.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
