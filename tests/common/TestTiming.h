#pragma once

#include <QByteArray>
#include <QDebug>

// Wall-time limits in tests, scaled for builds and machines that run slower than a plain build:
// sanitizer builds by a factor chosen at compile time, and any run by TIDORA_TIME_SCALE (a
// positive number, e.g. 2.5), which replaces that factor. A limit is a bound on how long
// something may take, never a bet that it takes long enough.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TIDORA_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TIDORA_TEST_SANITIZED 1
#endif
#endif

// The factor every limit is multiplied by (read once, printed at first use).
inline double TimeScale()
{
    static const double scale = [] {
#ifdef TIDORA_TEST_SANITIZED
        double factor = 5.0; // sanitizers slow the program down several times
#else
        double factor = 1.0;
#endif
        const QByteArray text = qgetenv("TIDORA_TIME_SCALE");
        if (!text.isEmpty()) {
            bool ok = false;
            const double value = text.toDouble(&ok);
            if (ok && value > 0)
                factor = value;
            else
                qWarning("TIDORA_TIME_SCALE=%s is not a positive number", text.constData());
        }
        if (factor != 1.0)
            qInfo("Time limits scaled by %g", factor);
        return factor;
    }();
    return scale;
}

// A time limit of `ms` milliseconds, scaled.
inline int ScaledMs(int ms)
{
    return static_cast<int>(ms * TimeScale());
}
