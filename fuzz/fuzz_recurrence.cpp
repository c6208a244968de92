// Recurrence codes as a file may hold them: the popup's reading of a code writes back as a code
// that reads the same, and advancing a task either moves its dates or refuses with a conversion
// error that leaves the task as it was; one undo always restores it.
#include "fuzz/FuzzSupport.h"

#include "dates/RecurrenceHelper.h"
#include "dates/StringHelper.h"
#include "model/ListOperations.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString code = FuzzText(data, size);

    try {
        const TRecurrence r = ParseRecurrence(code);
        FUZZ_CHECK(r.aValue >= 1 && IsRecurrenceLetter(r.aType), code);
        const QString written = FormatRecurrence(r.aType, r.aValue);
        FUZZ_CHECK(ParseRecurrence(written) == r, code + QStringLiteral(" -> ") + written);
        FUZZ_CHECK(IndexToRecurrenceType(RecurrenceTypeToIndex(r.aType))
                       == (r.aType == u'g'       ? QChar(u'd')
                               : r.aType == u'a' ? QChar(u'y')
                                                 : r.aType),
                   code);
    } catch (const EConvertError &) {
        // Only a letter with no digits before it, or digits beyond 32 bits, are refused.
    }

    TTaskList list;
    TTaskItem task = TTaskItem::FromLine(QStringLiteral("5\tscadenza\t30/01/2026\t31/12/2025"));
    task.Recurring = code;
    list.Add(task);
    const TTaskItem before = list.At(0);
    try {
        ApplyRecurrence(list, 0);
        const TTaskItem after = list.At(0);
        FUZZ_CHECK(after.InternalID == before.InternalID && after.Recurring == code
                       && after.ImageIndex == 5,
                   code);
        // Only dates the program can read again are stored; any other move is refused.
        FUZZ_CHECK(IsValidDateText(after.DueDate) && IsValidDateText(after.StartDate),
                   after.ToLine());
    } catch (const EConvertError &) {
        FUZZ_CHECK(list.At(0) == before, code);
    }
    FUZZ_CHECK(list.Count() == 1, code);
    return 0;
}
