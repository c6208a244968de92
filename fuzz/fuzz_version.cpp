// The update check's version text as any server may send it: normalising always gives three
// parts, and the comparison is a strict order (never both ways, never newer than itself).
#include "fuzz/FuzzSupport.h"

#include "net/UpdateHelper.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzText(data, size);
    const qsizetype cut = text.indexOf(u'\n');
    const QString a = cut < 0 ? text : text.left(cut);
    const QString b = cut < 0 ? QStringLiteral("0.9.0") : text.mid(cut + 1);

    const QString normal = NormalizeVersion(a);
    FUZZ_CHECK(normal.split(u'.').size() == 3, a + QStringLiteral(" -> ") + normal);
    FUZZ_CHECK(!IsNewerVersion(a, a), a);
    FUZZ_CHECK(!(IsNewerVersion(a, b) && IsNewerVersion(b, a)), a + QStringLiteral(" / ") + b);
    FUZZ_CHECK(IsNewerVersion(a, b) == IsNewerVersion(NormalizeVersion(a), NormalizeVersion(b))
                   || a.trimmed().isEmpty() || b.trimmed().isEmpty(),
               a + QStringLiteral(" / ") + b);
    return 0;
}
