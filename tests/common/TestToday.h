#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QtGlobal>

// The date the tests take as today, one value for the whole run: TIDORA_TEST_TODAY (yyyy-MM-dd)
// when it is set, else the date at the first call, held still. It is printed at the first call,
// so a failure can be run again on the same day by setting the variable to it.
inline QDate TestToday()
{
    static const QDate today = [] {
        const QByteArray pinned = qgetenv("TIDORA_TEST_TODAY");
        const QDate date = pinned.isEmpty()
            ? QDate::currentDate()
            : QDate::fromString(QString::fromLatin1(pinned), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            qFatal("TIDORA_TEST_TODAY=%s is not a date (yyyy-MM-dd)", pinned.constData());
        qInfo("Today in these tests: TIDORA_TEST_TODAY=%s",
              qPrintable(date.toString(QStringLiteral("yyyy-MM-dd"))));
        return date;
    }();
    return today;
}
