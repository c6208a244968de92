// The calendar feed's follower with a real document and its real worker: when it writes and when
// it must not, and the message catalogue read by the writers' threads while the language switches
// (built under ThreadSanitizer by scripts/sanitize.sh).
#include "tests/common/TestEnv.h"
#include "tests/model/ModelTestSupport.h"

#include "model/CalendarFeedFollower.h"
#include "model/TaskDocument.h"
#include "model/TaskWriter.h"
#include "settings/LangHelper.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

TTaskItem OpenTask(const QString &title)
{
    return TTaskItem::Create(1, title, QString(), QDate::currentDate().addDays(3), QDate());
}

// The feed's writes are done: its timer has run out and its worker is idle.
void Settle(TCalendarFeedFollower &feed)
{
    QTRY_VERIFY(!feed.Pending());
    feed.Flush();
}

} // namespace

class TestCalendarFeedFollower : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LoadEnglishMessages(); }

    // Nothing before the start nor while sync is off; once both hold, the whole list at once,
    // and a burst of changes in one write.
    void writesOnlyOnceStartedAndOn()
    {
        TempHome home;
        QVERIFY(QDir().mkpath(home.dataFolder()));
        const QString path = home.dataFolder() + QStringLiteral("/tidora.ics");
        TTaskDocument document;
        document.AddTask(OpenTask(QStringLiteral("Alpha")));
        TCalendarFeedFollower feed(document, path);

        feed.SetEnabled(true); // the settings load before the list
        document.AddTask(OpenTask(QStringLiteral("Bravo")));
        QVERIFY(!feed.Pending());
        QTest::qWait(TCalendarFeedFollower::DelayMs * 2);
        QVERIFY(!QFile::exists(path));

        feed.Start();
        Settle(feed);
        QCOMPARE(feed.WritesFinished(), 1);
        QVERIFY(ReadAll(path).contains("SUMMARY:Alpha"));
        QVERIFY(ReadAll(path).contains("SUMMARY:Bravo"));

        for (const char *title : {"Charlie", "Delta", "Echo"})
            document.AddTask(OpenTask(QString::fromLatin1(title)));
        Settle(feed);
        QCOMPARE(feed.WritesFinished(), 2);
        QVERIFY(ReadAll(path).contains("SUMMARY:Echo"));

        // Off: changes, holidays and language leave the file alone.
        feed.SetEnabled(false);
        const QByteArray off = ReadAll(path);
        document.AddTask(OpenTask(QStringLiteral("Foxtrot")));
        feed.OnLanguageChanged(QStringLiteral("it"));
        feed.OnHolidaysChanged(ParseLocalHolidays(QStringLiteral("01/01 Nobody")));
        QVERIFY(!feed.Pending());
        feed.Flush();
        QCOMPARE(ReadAll(path), off);
        QCOMPARE(feed.WritesFinished(), 2);

        // On again: in step at once, in the language chosen meanwhile.
        feed.SetEnabled(true);
        Settle(feed);
        QVERIFY(ReadAll(path).contains("SUMMARY:Foxtrot"));
        QVERIFY(ReadAll(path).contains("CATEGORIES:Blu\r\n"));
    }

    // A change that waits for its timer when sync goes off is never written.
    void turningOffDropsWhatWaits()
    {
        TempHome home;
        QVERIFY(QDir().mkpath(home.dataFolder()));
        const QString path = home.dataFolder() + QStringLiteral("/tidora.ics");
        TTaskDocument document;
        TCalendarFeedFollower feed(document, path);
        feed.SetEnabled(true);
        feed.Start();
        Settle(feed);
        const QByteArray empty = ReadAll(path);
        document.AddTask(OpenTask(QStringLiteral("Late")));
        QVERIFY(feed.Pending());
        feed.SetEnabled(false);
        QTest::qWait(TCalendarFeedFollower::DelayMs * 2);
        feed.Flush();
        QCOMPARE(ReadAll(path), empty);
    }

    // The task writer and the feed fail on their threads, so they read the catalogue's texts
    // there, while this thread switches the language again and again (what ThreadSanitizer
    // watches): each failure is logged in one language or the other.
    void languageSwitchesWhileWritersReportErrors()
    {
        TempHome home;
        QVERIFY(QDir().mkpath(home.dataFolder() + QStringLiteral("/tasks.tsv")));
        QVERIFY(QDir().mkpath(home.dataFolder() + QStringLiteral("/tidora.ics")));
        LoadItalianMessages();
        const QString italian = Cat().sErrorSavingFile;
        LoadEnglishMessages();
        const QString english = Cat().sErrorSavingFile;
        TMessageCapture messages;
        TTaskWriter writer;
        TTaskDocument document;
        TCalendarFeedFollower feed(document);
        feed.SetEnabled(true);
        feed.Start();
        for (int i = 0; i < 400; ++i) {
            document.AddTask(OpenTask(QStringLiteral("Task %1").arg(i)));
            writer.Save(document.Tasks());
            if (i % 2)
                LoadItalianMessages();
            else
                LoadEnglishMessages();
            feed.OnLanguageChanged(Cat().LanguageCode);
            if (i % 25 == 0) {
                QTest::qWait(TCalendarFeedFollower::DelayMs / 4);
                feed.Flush();
            }
        }
        writer.Flush();
        Settle(feed);
        LoadEnglishMessages();
        QCoreApplication::processEvents(); // the log lines the workers posted
        int failures = 0;
        for (const QString &line : std::as_const(messages.logged)) {
            if (!line.contains(QLatin1String("tasks.tsv")) && !line.contains(QLatin1String(".ics")))
                continue;
            if (line.contains(italian) || line.contains(english))
                ++failures;
        }
        QVERIFY2(failures > 1, qPrintable(messages.logged.join(u'\n')));
    }
};

QTEST_MAIN(TestCalendarFeedFollower)
#include "tst_CalendarFeedFollower.moc"
