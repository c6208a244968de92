// The task file's dates across locales: a file names the form its dates were written in, and an
// installation in any other locale reads the same days from it; an older reader, which knows
// nothing of that header, still reads the same tasks.
#include "dates/StringHelper.h"
#include "model/FileHelper.h"
#include "model/TaskDateKey.h"
#include "model/TaskFileHelper.h"
#include "model/TaskList.h"
#include "settings/LangHelper.h"
#include "tests/common/TestEnv.h"
#include "tests/model/ModelTestSupport.h"

#include <QLocale>
#include <QTest>

namespace {

const QLocale kItalian(QLocale::Italian, QLocale::Italy);
const QLocale kUS(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kSwedish(QLocale::Swedish, QLocale::Sweden); // year first

// Days where day and month can be swapped (12/02), and days where they cannot (26/12).
const QDate kHearing(2027, 2, 12);
const QDate kDeposit(2026, 12, 26);
const QDate kStart(2026, 3, 15);
const QDate kCall(2026, 4, 5);

// The list as an installation in the default locale writes it: the dates as it formats them,
// one with a time of day after it.
TTaskList SampleList()
{
    TTaskList list;
    list.Add(TTaskItem::Create(4, QStringLiteral("Udienza"), QString(), kHearing, QDate()));
    list.Add(TTaskItem::Create(3, QStringLiteral("Deposito"), QString(), kDeposit, kStart));
    TTaskItem call = TTaskItem::Create(1, QStringLiteral("Call"), QStringLiteral("1w"), kCall,
                                       QDate());
    call.DueDate += QStringLiteral(" 09:30");
    list.Add(call);
    return list;
}

// What a reader that knows only the five tab-separated fields sees: lines split at line feeds,
// fields at tabs, lines with fewer than three fields dropped.
QList<QStringList> OlderReader(const QByteArray &bytes)
{
    QList<QStringList> tasks;
    for (const QByteArray &line : bytes.split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(u'\t');
        if (fields.size() >= 3)
            tasks << fields.mid(0, 5);
    }
    return tasks;
}

} // namespace

class TestTaskFileDates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(kItalian);
        LoadEnglishMessages();
    }
    void cleanup() { QLocale::setDefault(kItalian); }

    // Every pair of writing and reading locale gives the same days; a time after a date stays
    // as it was written.
    void sameDaysInEveryLocale_data()
    {
        QTest::addColumn<QLocale>("writer");
        QTest::addColumn<QLocale>("reader");
        QTest::addColumn<bool>("header");
        const QList<std::pair<const char *, QLocale>> locales{{"it_IT", kItalian},
                                                              {"en_US", kUS},
                                                              {"de_DE", kGerman},
                                                              {"sv_SE", kSwedish}};
        for (const auto &[writerName, writer] : locales)
            for (const auto &[readerName, reader] : locales)
                QTest::addRow("%s file read under %s", writerName, readerName)
                    << writer << reader << true;
        // An older file: no header, read where it was written.
        QTest::newRow("it_IT file without a header") << kItalian << kItalian << false;
    }
    void sameDaysInEveryLocale()
    {
        QFETCH(QLocale, writer);
        QFETCH(QLocale, reader);
        QFETCH(bool, header);
        TempHome home;
        QLocale::setDefault(writer);
        QByteArray bytes = EncodeTaskLines(SampleList());
        const QByteArray firstLine = "#tidora dates=" + ShortDateFormat().toUtf8() + '\n';
        QVERIFY(bytes.startsWith(firstLine));
        if (!header)
            bytes.remove(0, firstLine.size());
        QVERIFY(WriteAll(GetTasksFilePath(), bytes));

        QLocale::setDefault(reader);
        TMessageCapture capture;
        TTaskList list;
        QVERIFY(LoadTasksFromFile(GetTasksFilePath(), list));
        QCOMPARE(list.Count(), 3);
        QCOMPARE(StrToDate(list.At(0).DueDate), kHearing);
        QCOMPARE(list.At(0).StartDate, QString());
        QCOMPARE(StrToDate(list.At(1).DueDate), kDeposit);
        QCOMPARE(StrToDate(list.At(1).StartDate), kStart);
        QCOMPARE(list.At(2).DueDate, DateToText(kCall) + QStringLiteral(" 09:30"));
        QDateTime call;
        QVERIFY(ParseTaskDateText(list.At(2).DueDate, &call));
        QCOMPARE(call, QDateTime(kCall, QTime(9, 30)));
        QCOMPARE(capture.logged, QStringList());

        // Written again here, the file names this locale's form and reads back unchanged.
        const QByteArray again = EncodeTaskLines(list);
        QVERIFY(again.startsWith("#tidora dates=" + ShortDateFormat().toUtf8() + '\n'));
        QCOMPARE(DecodeTaskLines(again).size(), 3);
        QCOMPARE(DecodeTaskLines(again).at(1), list.At(1).ToLine());
    }

    // A file left by an older version with dates in two forms: the dates that do not read are
    // logged, each once, and kept as they are; so is a date that reads in both forms as
    // different days, read in the running form. A file in one form logs nothing.
    void datesThatDoNotReadAreLoggedOncePerFile()
    {
        QLocale::setDefault(kUS);
        TMessageCapture capture;
        const QStringList lines = DecodeTaskLines("1\tHearing\t12/02/2027\t\t\n"
                                                  "2\tDeposit\t26/12/2026\t26/12/2026\t\n"
                                                  "3\tCall\t23/02/2027 09:30\t\t\n"
                                                  "3\tSame deposit\t26/12/2026\t\t\n");
        QCOMPARE(lines.at(0), QStringLiteral("1\tHearing\t12/02/2027\t\t"));
        QCOMPARE(lines.at(1), QStringLiteral("2\tDeposit\t26/12/2026\t26/12/2026\t"));
        QCOMPARE(
            capture.logged,
            (QStringList{"Task file: \"26/12/2026\" is not a date in the form MM/dd/yyyy",
                         "Task file: \"23/02/2027 09:30\" is not a date in the form MM/dd/yyyy",
                         "Task file: \"12/02/2027\" is read in the form MM/dd/yyyy, but the file "
                         "also holds dates in the form dd/MM/yyyy, where it is another day"}));

        capture.logged.clear();
        DecodeTaskLines("1\tHearing\t12/02/2027\t\t\n2\tCall\t02/23/2027\t03/04/2027\t\n");
        QCOMPARE(capture.logged, QStringList());

        // Loaded from the file (whose lines are not kept as it is read), the same is logged.
        TempHome home;
        QVERIFY(WriteAll(GetTasksFilePath(),
                         "1\tHearing\t12/02/2027\t\t\n"
                         "2\tDeposit\t26/12/2026\t26/12/2026\t\n"));
        capture.logged.clear();
        TTaskList list;
        QVERIFY(LoadTasksFromFile(GetTasksFilePath(), list));
        QCOMPARE(list.Count(), 2);
        const QString name = RightText(GetTasksFilePath(), 30);
        QCOMPARE(capture.logged,
                 (QStringList{name + ": \"26/12/2026\" is not a date in the form MM/dd/yyyy",
                              name
                                  + ": \"12/02/2027\" is read in the form MM/dd/yyyy, but the "
                                    "file also holds dates in the form dd/MM/yyyy, where it is "
                                    "another day"}));
    }

    // A header naming a form this program cannot read: a local file is read in the running form
    // and the header is logged; the reading tells the caller, so a server's file can be refused.
    void unknownDateFormReadsInTheRunningForm()
    {
        TempHome home;
        QLocale::setDefault(kItalian);
        QVERIFY(WriteAll(GetTasksFilePath(), "#tidora dates=d MMMM yyyy\n1\tA\t05/04/2026\t\t\n"));
        TMessageCapture capture;
        TTaskList list;
        QVERIFY(LoadTasksFromFile(GetTasksFilePath(), list));
        QCOMPARE(list.Count(), 1);
        QCOMPARE(list.At(0).DueDate, QStringLiteral("05/04/2026"));
        QCOMPARE(capture.logged.size(), 1);
        QVERIFY2(capture.logged.at(0).contains("the header names the date form \"d\""),
                 qPrintable(capture.logged.at(0)));

        const TTaskFileText text = ReadTaskFileText("#tidora dates=dd/MM/yy\n");
        QVERIFY(text.HasHeader);
        QVERIFY(text.UnknownDateForm);
        QCOMPARE(text.Lines, QStringList());
        QVERIFY(!ReadTaskFileText("#tidora dates=MM/dd/yyyy\n").UnknownDateForm);
    }

    // A reader that follows the five fields alone sees the header as a line to drop and reads
    // the same tasks, quoted titles included.
    void olderReaderSeesTheSameTasks()
    {
        TempHome home;
        QLocale::setDefault(kItalian);
        TTaskList list = SampleList();
        list.Add(MakeTask(QStringLiteral("#tidora dates=x"), QStringLiteral("06/04/2026")));
        SaveTasks(list);
        const QByteArray bytes = ReadAll(GetTasksFilePath());
        QVERIFY(bytes.startsWith("#tidora dates=dd/MM/yyyy\n"));

        TTaskList loaded;
        QVERIFY(LoadTasksFromFile(GetTasksFilePath(), loaded));
        const QList<QStringList> older = OlderReader(bytes);
        QCOMPARE(older.size(), loaded.Count());
        for (int i = 0; i < loaded.Count(); ++i) {
            const TTaskItem &task = loaded.At(i);
            QCOMPARE(older.at(i),
                     (QStringList{QString::number(task.ImageIndex), task.Title, task.DueDate,
                                  task.StartDate, task.Recurring}));
        }
    }
};

QTEST_GUILESS_MAIN(TestTaskFileDates)
#include "tst_TaskFileDates.moc"
