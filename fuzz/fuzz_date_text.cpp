// Date text in several locales' forms: text either reads as a date that writes back as text
// reading as the same date, or it is refused the same way by every reader; periods and the
// working-day calendar take whatever date the text gives.
#include "fuzz/FuzzSupport.h"

#include "dates/DateHelper.h"
#include "dates/StringHelper.h"

#include <QLocale>

#include <cstring>

namespace {

const QLocale kLocales[] = {
    QLocale(QLocale::Italian, QLocale::Italy),  QLocale(QLocale::English, QLocale::UnitedStates),
    QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Hungarian, QLocale::Hungary),
    QLocale(QLocale::Chinese, QLocale::China),  QLocale(QLocale::Bulgarian, QLocale::Bulgaria),
    QLocale(QLocale::Persian, QLocale::Iran),   QLocale::c(),
};
const QString kUnits[] = {QStringLiteral("d"), QStringLiteral("W"), QStringLiteral("m"),
                          QStringLiteral("a"), QStringLiteral("s"), QStringLiteral("x"),
                          QString(),           QStringLiteral("dd")};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One byte for the locale and the unit, four for a period count, the rest is the text.
    if (size < 5)
        return 0;
    QLocale::setDefault(kLocales[data[0] % std::size(kLocales)]);
    const QString &unit = kUnits[(data[0] >> 3) % std::size(kUnits)];
    qint32 count = 0;
    std::memcpy(&count, data + 1, sizeof count);
    const QString text = FuzzText(data + 5, size - 5);

    QDate date;
    const bool valid = TryStrToDate(text, date);
    FUZZ_CHECK(IsValidDateText(text) == valid, text);
    bool threw = false;
    try {
        FUZZ_CHECK(StrToDate(text) == date, text);
    } catch (const EConvertError &) {
        threw = true;
    }
    FUZZ_CHECK(threw == !valid, text);
    if (!valid)
        return 0;

    FUZZ_CHECK(date.isValid() && date.year() >= 1 && date.year() <= 9999, text);
    const QString written = DateToText(date);
    FUZZ_CHECK(written.size() == 10 && StrToDate(written) == date,
               text + QStringLiteral(" -> ") + written);
    FUZZ_CHECK(StrToDateOrNow(text) == QDateTime(date, QTime(0, 0)), text);

    // A postponement by any count: a date that writes as text and reads back, or the conversion
    // error, the same for a date and a moment.
    const QString period = QString::number(count) + unit;
    QDate moved;
    bool refused = false;
    try {
        moved = AddPeriod(count, unit, date);
    } catch (const EConvertError &) {
        refused = true;
    }
    if (!refused) {
        const QString movedText = DateToText(moved);
        FUZZ_CHECK(moved.isValid() && movedText.size() == 10 && StrToDate(movedText) == moved,
                   period);
    }
    bool momentRefused = false;
    try {
        FUZZ_CHECK(AddPeriod(count, unit, QDateTime(date, QTime(12, 0))).date() == moved, period);
    } catch (const EConvertError &) {
        momentRefused = true;
    }
    FUZZ_CHECK(momentRefused == refused, period);

    // The working-day calendar around the date.
    const QDate next = NextWorkingDay(date);
    const QDate previous = PreviousWorkingDay(date);
    FUZZ_CHECK(next >= date && previous <= date && date.daysTo(next) < 10
                   && previous.daysTo(date) < 10,
               text);
    FUZZ_CHECK(!IsHoliday(next) && !IsHoliday(previous), text);
    const QDate easter = EasterSunday(date.year());
    FUZZ_CHECK(easter.dayOfWeek() == 7 && easter.month() >= 3 && easter.month() <= 4, text);
    return 0;
}
