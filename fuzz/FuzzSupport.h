#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// Once per fuzzing process: a Qt core application, a private home folder (so the log and the data
// folder land in a scratch place), the English catalogue and the Italian date form.
void FuzzInit(int *argc, char ***argv);

// The input as text, the way the program decodes its files (UTF-8, invalid bytes replaced).
QString FuzzText(const uint8_t *data, size_t size);

// A property that must hold: print it and abort, so libFuzzer keeps the input.
[[noreturn]] void FuzzFail(const char *file, int line, const char *what, const QString &detail);
#define FUZZ_CHECK(cond, detail)                                                                   \
    do {                                                                                           \
        if (!(cond))                                                                               \
            FuzzFail(__FILE__, __LINE__, #cond, (detail));                                         \
    } while (0)
