#pragma once
// A broken property of a parser's answer stops the fuzzer like a crash does.
#include <cstdio>
#include <cstdlib>

#define SORTELLO_PRUEFE(bedingung)                                                           \
    do {                                                                                     \
        if (!(bedingung)) {                                                                  \
            std::fprintf(stderr, "%s:%d: verletzt: %s\n", __FILE__, __LINE__, #bedingung); \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)
