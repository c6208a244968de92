// The wizard line drawn in the tutorial's pictures: every date it shows is the one the program
// computes, so a picture cannot drift from the deadline rules.
#include "dates/DateHelper.h"
#include "resources/images/ImageResources.h"
#include "tests/common/TestEnv.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>

namespace {

// The hearing chosen on the wizard's page and the steps of its line, as the picture shows them.
const QDate kHearing(2026, 10, 8);
struct TStep {
    const char *label;
    int days;
    QDate due;
};
const TStep kSteps[] = {
    {"Comparsa", -70, QDate(2026, 6, 29)}, // 38 days back to 31 August, 32 more before August
    {"I memoria", -40, QDate(2026, 7, 29)},   {"II memoria", -20, QDate(2026, 9, 18)},
    {"III memoria", -10, QDate(2026, 9, 28)}, {"Udienza", 0, QDate(2026, 10, 8)},
};

struct TShownText {
    QString picture;
    QString y; // the baseline: texts of one row share it
    QString text;
};

// Every <text> element of every tutorial picture.
QList<TShownText> TutorialTexts()
{
    QList<TShownText> texts;
    for (const QString &path : TutorialPicturePaths()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(path));
        QXmlStreamReader xml(&file);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("text")) {
                const QString y = xml.attributes().value(QLatin1String("y")).toString();
                texts.append({path, y, xml.readElementText()});
            }
        }
        if (xml.hasError())
            qFatal("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
    }
    return texts;
}

// "08/10/2026" as drawn; invalid for any other text.
QDate ShownDate(const QString &text)
{
    static const QRegularExpression date(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$"));
    return date.match(text).hasMatch() ? QDate::fromString(text, QStringLiteral("dd/MM/yyyy"))
                                       : QDate();
}

using TShownStep = QPair<int, QDate>;

} // namespace

class TstTutorialDates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stepsAreTheProgramsDeadlines_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QDate>("due");
        for (const TStep &step : kSteps)
            QTest::newRow(step.label) << step.days << step.due;
    }

    void stepsAreTheProgramsDeadlines()
    {
        QFETCH(int, days);
        QFETCH(QDate, due);
        TempHome home; // the calendar logs its steps
        QCOMPARE(AddDeadlineOffset(days, kHearing), due);
    }

    // The pictures show exactly the steps above: each row's offset ("−70 days") with the date on
    // its baseline, and no date on that page but the hearing and the steps' own.
    void picturesShowTheCheckedSteps()
    {
        static const QRegularExpression offset(QStringLiteral("^([\\x{2212}-]?)(\\d+) days$"));
        const QList<TShownText> texts = TutorialTexts();
        QList<TShownStep> shown;
        QString wizardPage;
        for (const TShownText &t : texts) {
            const QRegularExpressionMatch m = offset.match(t.text);
            if (!m.hasMatch())
                continue;
            wizardPage = t.picture;
            QList<QDate> onRow;
            for (const TShownText &d : texts)
                if (d.picture == t.picture && d.y == t.y && ShownDate(d.text).isValid())
                    onRow.append(ShownDate(d.text));
            QCOMPARE(onRow.size(), 1);
            const int sign = m.captured(1).isEmpty() ? 1 : -1;
            shown.append({sign * m.captured(2).toInt(), onRow.first()});
        }
        QList<TShownStep> expected;
        for (const TStep &step : kSteps)
            expected.append({step.days, step.due});
        QCOMPARE(shown, expected);

        QList<QDate> pageDates;
        for (const TShownText &t : texts)
            if (t.picture == wizardPage && ShownDate(t.text).isValid())
                pageDates.append(ShownDate(t.text));
        QVERIFY(pageDates.contains(kHearing));
        for (const QDate &d : pageDates)
            QVERIFY2(d == kHearing
                         || std::any_of(std::begin(kSteps), std::end(kSteps),
                                        [&](const TStep &s) { return s.due == d; }),
                     qPrintable(d.toString(Qt::ISODate)));
    }
};

QTEST_GUILESS_MAIN(TstTutorialDates)
#include "tst_TutorialDates.moc"
