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

#include <QDir>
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

    // A header may name any numeric date form: its dates are read in it under every locale and
    // come out in the running form, a time after them as HH:mm; saved again, the file names the
    // running form and reads back as the same days.
    void headerFormsReadInEveryLocale_data()
    {
        QTest::addColumn<QLocale>("reader");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<QDate>("start");
        const QList<std::pair<const char *, QLocale>> locales{{"it_IT", kItalian},
                                                              {"en_US", kUS},
                                                              {"de_DE", kGerman},
                                                              {"sv_SE", kSwedish}};
        // Day and month at most 12 where they could swap, so a form read the wrong way round
        // gives another day rather than no day.
        const struct {
            const char *form;
            QByteArray due, start;
            QDateTime dueMoment;
        } forms[] = {
            {"M/d/yyyy", "3/4/2027", "12/25/2026", QDateTime(QDate(2027, 3, 4), QTime(0, 0))},
            {"d.M.yyyy", "3.4.2027", "25.12.2026", QDateTime(QDate(2027, 4, 3), QTime(0, 0))},
            {"M/d/yy", "3/4/27", "12/25/26", QDateTime(QDate(2027, 3, 4), QTime(0, 0))},
            {"yyyy-MM-dd", "2027-03-04", "2026-12-25", QDateTime(QDate(2027, 3, 4), QTime(0, 0))},
            {"M/d/yyyy h:mm AP", "3/4/2027 2:30 PM", "12/25/2026",
             QDateTime(QDate(2027, 3, 4), QTime(14, 30))},
            {"dd/MM/yyyy HH:mm", "04/03/2027 14:30", "25/12/2026",
             QDateTime(QDate(2027, 3, 4), QTime(14, 30))},
        };
        for (const auto &form : forms)
            for (const auto &[name, locale] : locales)
                QTest::addRow("%s under %s", form.form, name)
                    << locale
                    << "#tidora dates=" + QByteArray(form.form) + "\n1\tHearing\t" + form.due + "\t"
                        + form.start + "\t\n"
                    << form.dueMoment << QDate(2026, 12, 25);
    }
    void headerFormsReadInEveryLocale()
    {
        QFETCH(QLocale, reader);
        QFETCH(QByteArray, file);
        QFETCH(QDateTime, due);
        QFETCH(QDate, start);
        TempHome home;
        QLocale::setDefault(reader);
        QVERIFY(WriteAll(GetTasksFilePath(), file));
        TMessageCapture capture;
        TTaskList list;
        QVERIFY(LoadTasksFromFile(GetTasksFilePath(), list));
        QCOMPARE(list.Count(), 1);
        const QString dueText = DateToText(due.date())
            + (due.time() != QTime(0, 0) ? due.time().toString(QStringLiteral(" HH:mm"))
                                         : QString());
        QCOMPARE(list.At(0).DueDate, dueText);
        QCOMPARE(list.At(0).StartDate, DateToText(start));
        QCOMPARE(capture.logged, QStringList());

        SaveTasks(list);
        TTaskList again;
        QVERIFY(LoadTasksFromFile(GetTasksFilePath(), again));
        QVERIFY(ReadAll(GetTasksFilePath())
                    .startsWith("#tidora dates=" + ShortDateFormat().toUtf8() + '\n'));
        QCOMPARE(again.At(0).DueDate, dueText);
        QCOMPARE(again.At(0).StartDate, DateToText(start));
    }

    // A header naming a form that cannot be read: nothing is loaded (its dates would be other
    // days), the caller is told, and the file is held: a write of a list with tasks is refused
    // and leaves it byte for byte, one with nothing in it leaves it too. A corrected header
    // loads, and the writes go on.
    void unreadableHeaderHoldsTheFile_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("form");
        QTest::newRow("month names") << QByteArray("#tidora dates=d MMMM yyyy") << "d MMMM yyyy";
        QTest::newRow("no year") << QByteArray("#tidora dates=dd/MM") << "dd/MM";
        QTest::newRow("a field twice") << QByteArray("#tidora dates=dd/MM/dd") << "dd/MM/dd";
        QTest::newRow("time first")
            << QByteArray("#tidora dates=HH:mm dd/MM/yyyy") << "HH:mm dd/MM/yyyy";
        QTest::newRow("digits as separators")
            << QByteArray("#tidora dates=dd0MM0yyyy") << "dd0MM0yyyy";
        QTest::newRow("no date form") << QByteArray("#tidora gen=g1") << "";
    }
    void unreadableHeaderHoldsTheFile()
    {
        QFETCH(QByteArray, header);
        QFETCH(QString, form);
        TempHome home;
        QLocale::setDefault(kItalian);
        const QByteArray bytes = header + "\n1\tA\t3 aprile 2027\t\t\n";
        QVERIFY(WriteAll(GetTasksFilePath(), bytes));
        TMessageCapture capture;
        TTaskList list;
        list.Add(MakeTask(QStringLiteral("kept"), QStringLiteral("05/04/2026")));
        TTaskFileLoad found;
        QVERIFY(!LoadTasks(list, false, &found));
        QCOMPARE(Titles(list), QStringList{"kept"});
        QVERIFY(found.UnreadableDateForm);
        QCOMPARE(found.DateForm, form);
        QCOMPARE(capture.shown, QStringList()); // the window shows a notice instead
        QVERIFY(IsTaskFileHeld(GetTasksFilePath()));

        QString error;
        QVERIFY(!WriteTasksInFolder(home.dataFolder(), list, &error));
        QVERIFY2(error.contains("date form"), qPrintable(error));
        SaveTasks(list);
        QCOMPARE(capture.shown.size(), 1);
        QVERIFY(WriteTasksInFolder(home.dataFolder(), TTaskList()));
        QCOMPARE(ReadAll(GetTasksFilePath()), bytes);
        QCOMPARE(QDir(home.dataFolder()).entryList({"tasks_*.tsv"}), QStringList());

        QVERIFY(WriteAll(GetTasksFilePath(), "#tidora dates=dd/MM/yyyy\n1\tA\t03/04/2027\t\t\n"));
        QVERIFY(LoadTasks(list));
        QVERIFY(!IsTaskFileHeld(GetTasksFilePath()));
        QVERIFY(WriteTasksInFolder(home.dataFolder(), list));
    }

    // The reader of a form: what it takes and what it refuses, a time after the date kept.
    void readerOfAForm_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("running"); // in dd/MM/yyyy; empty when refused
        QTest::newRow("leading zeros in a form without") << "d/M/yyyy"
                                                         << "03/04/2027"
                                                         << "03/04/2027";
        QTest::newRow("none in a form with") << "MM/dd/yyyy"
                                             << "3/4/2027"
                                             << "04/03/2027";
        QTest::newRow("two-digit year 00") << "d.M.yy"
                                           << "1.2.00"
                                           << "01/02/2000";
        QTest::newRow("two-digit year 99") << "d.M.yy"
                                           << "1.2.99"
                                           << "01/02/2099";
        QTest::newRow("four digits for yy") << "d.M.yy"
                                            << "1.2.2027"
                                            << "";
        QTest::newRow("two digits for yyyy") << "d.M.yyyy"
                                             << "1.2.27"
                                             << "";
        QTest::newRow("year first, no separators") << "yyyyMMdd"
                                                   << "20270304"
                                                   << "04/03/2027";
        QTest::newRow("separator of several characters") << "d. M. yyyy"
                                                         << "4. 3. 2027"
                                                         << "04/03/2027";
        QTest::newRow("quoted text and a trailing dot") << "'le 'd.M.yyyy."
                                                        << "le 4.3.2027."
                                                        << "04/03/2027";
        QTest::newRow("other separator") << "d.M.yyyy"
                                         << "4/3/2027"
                                         << "";
        QTest::newRow("no such day") << "M/d/yyyy"
                                     << "2/30/2027"
                                     << "";
        QTest::newRow("time with seconds") << "yyyy-MM-dd HH:mm:ss"
                                           << "2027-03-04 09:05:07"
                                           << "04/03/2027 09:05:07";
        QTest::newRow("12-hour time") << "M/d/yyyy h:mm AP"
                                      << "3/4/2027 2:30 PM"
                                      << "04/03/2027 14:30";
        QTest::newRow("a time in a form without") << "M/d/yyyy"
                                                  << "3/4/2027 09:30"
                                                  << "04/03/2027 09:30";
        QTest::newRow("date alone in a form with time") << "dd/MM/yyyy HH:mm"
                                                        << "04/03/2027"
                                                        << "04/03/2027";
        QTest::newRow("text glued to the date") << "M/d/yyyy"
                                                << "3/4/2027x"
                                                << "";
    }
    void readerOfAForm()
    {
        QFETCH(QString, form);
        QFETCH(QString, text);
        QFETCH(QString, running);
        QLocale::setDefault(kItalian);
        const TDateTextReader reader(form);
        QVERIFY(reader.Valid());
        QString converted = text;
        QCOMPARE(reader.ToRunningForm(converted), !running.isEmpty());
        QCOMPARE(converted, running.isEmpty() ? text : running);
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
