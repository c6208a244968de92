// Two installations in different locales, an Italian office desktop and a laptop set to US
// English, sharing one list through a real FTP server: each reads the other's dates on the right
// day, and the server's file holds one date form.
#include "dates/StringHelper.h"
#include "model/FileHelper.h"
#include "model/SyncBase.h"
#include "model/TaskDateKey.h"
#include "model/TaskFileHelper.h"
#include "model/TaskList.h"
#include "net/NetSync.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "tests/common/QuietSyncView.h"
#include "tests/common/TestEnv.h"
#include "tests/net/NetTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <utility>

namespace {

// One installation: its home folder and its locale.
struct TInstallation {
    TempHome Home;
    QLocale Locale;
    TTaskList List;
};

// The process becomes that installation.
void Use(const TInstallation &installation)
{
    installation.Home.Enter();
    QLocale::setDefault(installation.Locale);
}

// Each task's title and the moment of its due date as the running installation reads it
// (invalid for a text that does not read), in title order.
QList<std::pair<QString, QDateTime>> DueMoments(const TTaskList &list)
{
    QList<std::pair<QString, QDateTime>> moments;
    for (int i = 0; i < list.Count(); ++i) {
        QDateTime moment;
        if (!ParseTaskDateText(list.At(i).DueDate, &moment))
            moment = QDateTime();
        moments.append({list.At(i).Title, moment});
    }
    std::sort(moments.begin(), moments.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    return moments;
}

int IndexOf(const TTaskList &list, const QString &title)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list.At(i).Title == title)
            return i;
    return -1;
}

TTaskItem Task(int colour, const QString &title, const QDate &due, const QDate &start = QDate())
{
    return TTaskItem::Create(colour, title, QString(), due, start);
}

} // namespace

class TestFtpLocales : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LoadEnglishMessages();
        QVERIFY(m_root.isValid());
        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("shared")));
        QVERIFY2(m_server.Start(QStringLiteral("ftp_server.py"), {m_root.path()}),
                 qPrintable(m_server.errors()));
    }

    // Each installation sets its own locale; the next test starts from the Italian one.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }

    void italianAndUSInstallationsShareOneList()
    {
        TInstallation office{{}, QLocale(QLocale::Italian, QLocale::Italy), {}};
        TInstallation laptop{{}, QLocale(QLocale::English, QLocale::UnitedStates), {}};

        // The office starts the list; its dates include days that read as other days (12/02)
        // or as no date (26/12) in the US form.
        Use(office);
        office.List.Add(Task(4, QStringLiteral("Udienza"), QDate(2027, 2, 12)));
        office.List.Add(
            Task(3, QStringLiteral("Deposito"), QDate(2026, 12, 26), QDate(2026, 3, 15)));
        QVERIFY(Quit(office));

        // The laptop loads it, adds a call with a time and postpones the hearing.
        Use(laptop);
        QVERIFY(Start(laptop));
        TTaskItem call = Task(2, QStringLiteral("Call"), QDate(2027, 2, 23));
        call.DueDate += QStringLiteral(" 09:30");
        laptop.List.Add(call);
        TTaskItem hearing = laptop.List.At(IndexOf(laptop.List, QStringLiteral("Udienza")));
        hearing.DueDate = DateToText(QDate(2027, 3, 15));
        laptop.List.SetItem(IndexOf(laptop.List, QStringLiteral("Udienza")), hearing);
        QVERIFY(Quit(laptop));

        // The office, meanwhile, added a task of its own and moved the deposit's start.
        Use(office);
        office.List.Add(Task(1, QStringLiteral("Memoria"), QDate(2027, 4, 1)));
        const int deposit = IndexOf(office.List, QStringLiteral("Deposito"));
        TTaskItem moved = office.List.Item(deposit);
        moved.StartDate = DateToText(QDate(2026, 11, 30));
        office.List.SetItem(deposit, moved);
        QVERIFY(Quit(office));

        Use(laptop);
        QVERIFY(Start(laptop));
        Use(office);
        QVERIFY(Start(office));

        const QList<std::pair<QString, QDateTime>> expected{
            {QStringLiteral("Call"), QDateTime(QDate(2027, 2, 23), QTime(9, 30))},
            {QStringLiteral("Deposito"), QDateTime(QDate(2026, 12, 26), QTime(0, 0))},
            {QStringLiteral("Memoria"), QDateTime(QDate(2027, 4, 1), QTime(0, 0))},
            {QStringLiteral("Udienza"), QDateTime(QDate(2027, 3, 15), QTime(0, 0))},
        };
        for (TInstallation *installation : {&office, &laptop}) {
            Use(*installation);
            const TTaskList &list = installation->List;
            QCOMPARE(DueMoments(list), expected);
            const TTaskItem &task = list.At(IndexOf(list, QStringLiteral("Deposito")));
            QCOMPARE(StrToDate(task.StartDate), QDate(2026, 11, 30));
            // Nothing was read as not a date on the way.
            QVERIFY2(!LogText().contains("is not a date"), LogText().constData());
        }

        // The server's file: the form of the installation that saved last, and every date in it
        // (the header's lineage items aside).
        const QString remote = m_root.filePath(QStringLiteral("shared/tasks.tsv"));
        const QByteArray file = WithSyncLineage(ReadAll(remote), TSyncLineage());
        QVERIFY2(file.startsWith("#tidora dates=dd/MM/yyyy\n"), file.constData());
        const TDateTextReader italian(QStringLiteral("dd/MM/yyyy"));
        const QList<QByteArray> lines = file.trimmed().split('\n').mid(1);
        QCOMPARE(lines.size(), 4);
        for (const QByteArray &line : lines) {
            const TTaskItem task = TTaskItem::FromLine(QString::fromUtf8(line));
            QDate date;
            QVERIFY2(italian.TryRead(task.DueDate.section(u' ', 0, 0), date), line.constData());
            QVERIFY2(task.StartDate.isEmpty() || italian.TryRead(task.StartDate, date),
                     line.constData());
        }
    }

    // The pair upgraded from a version that wrote no header: each file holds its dates in the
    // form of the installation that wrote it, and the laptop kept the office's texts as it got
    // them. Both have a base from the older version; the server's file and the base were last
    // written by the office.
    //
    // The first upload after the upgrade names a generation neither base knows, so the second
    // installation joins both lists without a base. The office's header-less 12/02/2027 reads
    // as 12 February there and as 2 December on the laptop: two readings of one ambiguous text,
    // both kept rather than one chosen unseen (the laptop logged the ambiguity when it read
    // the file). The deposit's 25/12/2027 is no date on the laptop, so its copy of that text
    // and the office's dated one do not match either; both stay, and once the office has
    // written the text under its own form both read as 25 December. A second round settles the
    // pair on one list.
    void upgradeFromHeaderlessFiles_data()
    {
        QTest::addColumn<bool>("laptopFirst"); // the laptop's save reaches the server first
        QTest::newRow("office saves first") << false;
        QTest::newRow("laptop saves first") << true;
    }
    void upgradeFromHeaderlessFiles()
    {
        QFETCH(bool, laptopFirst);
        m_dir = QStringLiteral("upgrade%1").arg(int(laptopFirst));
        QVERIFY(QDir(m_root.path()).mkpath(m_dir));
        TInstallation office{{}, QLocale(QLocale::Italian, QLocale::Italy), {}};
        TInstallation laptop{{}, QLocale(QLocale::English, QLocale::UnitedStates), {}};
        // 12/02/2027 (12 February) is 2 December in the US form; 25/12/2027 is no US date.
        const QByteArray server = "4\tUdienza\t12/02/2027\t\t\n"
                                  "3\tDeposito\t25/12/2027\t\t\n";
        QVERIFY(WriteAll(m_root.filePath(m_dir + QStringLiteral("/tasks.tsv")), server));
        Use(office);
        QVERIFY(WriteAll(GetTasksFilePath(), server + "1\tMemoria\t30/04/2027\t\t\n"));
        QVERIFY(WriteLegacySyncBase(Settings().Server, m_dir, Settings().User, server));
        // The laptop's own dates in its form: one no Italian date, one that is another Italian
        // date (4 March, 3 April in Italy).
        Use(laptop);
        QVERIFY(WriteAll(GetTasksFilePath(),
                         server
                             + "2\tCall\t02/23/2027\t\t\n"
                               "2\tMeeting\t03/04/2027\t\t\n"));
        QVERIFY(WriteLegacySyncBase(Settings().Server, m_dir, Settings().User, server));

        // Each starts, the one saves, the other saves, both start again.
        TInstallation &first = laptopFirst ? laptop : office;
        TInstallation &second = laptopFirst ? office : laptop;
        for (TInstallation *installation : {&first, &second}) {
            Use(*installation);
            QVERIFY(Start(*installation));
        }
        // Header-less files read as before the upgrade: on the laptop the Italian text that is no
        // US date is no date, the other reads as 2 December, as the older version showed it
        // there; both are logged (see below).
        Use(laptop);
        QDateTime moment;
        QVERIFY(!ParseTaskDateText(laptop.List.At(IndexOf(laptop.List, QStringLiteral("Deposito")))
                                       .DueDate,
                                   &moment));
        QVERIFY(ParseTaskDateText(laptop.List.At(IndexOf(laptop.List, QStringLiteral("Udienza")))
                                      .DueDate,
                                  &moment));
        QCOMPARE(moment.date(), QDate(2027, 12, 2));

        for (int round = 0; round < 2; ++round) {
            Use(first);
            QVERIFY(Quit(first));
            Use(second);
            QVERIFY(Quit(second));
            for (TInstallation *installation : {&first, &second}) {
                Use(*installation);
                QVERIFY(Start(*installation));
            }
        }
        // The copy without a generation is named by its bytes: every merge had its agreed state.
        Use(second);
        QCOMPARE(LogCount("Sync: no agreed state for this server copy's generation; merging both "
                          "lists as they are"),
                 0);

        // Both end with the same tasks, every date that reads in one form only on its day.
        const QList<std::pair<QString, QDateTime>> expected{
            {QStringLiteral("Call"), QDateTime(QDate(2027, 2, 23), QTime(0, 0))},
            {QStringLiteral("Deposito"), QDateTime(QDate(2027, 12, 25), QTime(0, 0))},
            {QStringLiteral("Meeting"), QDateTime(QDate(2027, 3, 4), QTime(0, 0))},
            {QStringLiteral("Memoria"), QDateTime(QDate(2027, 4, 30), QTime(0, 0))},
        };
        QList<QDate> hearing;
        for (TInstallation *installation : {&office, &laptop}) {
            Use(*installation);
            QList<std::pair<QString, QDateTime>> moments = DueMoments(installation->List);
            std::sort(moments.begin(), moments.end());
            QCOMPARE(moments.size(), 5);
            const std::pair<QString, QDateTime> udienza = moments.takeLast();
            QCOMPARE(udienza.first, QStringLiteral("Udienza"));
            hearing << udienza.second.date();
            QCOMPARE(moments, expected);
        }
        // The hearing's header-less "12/02/2027" was read as a different day in each locale
        // before the upgrade: the first upload stamps its reading, and both end on that day (the
        // move is logged where it happens, below).
        QCOMPARE(hearing.first(), hearing.last());

        // Each logged what it could not read, once per date and file read, in the form it tried
        // (the office: the laptop's upload of its unread deposit text, in the laptop's form); the
        // laptop also named the dates of its own file that read as other days in the form its
        // unread ones are in: "12/02/2027 ambiguous" is why the hearing is held twice.
        const QRegularExpression unread(
            QStringLiteral("\"([^\"]*)\" is not a date in the form (\\S+)"));
        const QRegularExpression ambiguous(
            QStringLiteral("\"([^\"]*)\" is read in the form MM/dd/yyyy, but the file also holds "
                           "dates in the form dd/MM/yyyy, where it is another day"));
        for (TInstallation *installation : {&office, &laptop}) {
            Use(*installation);
            QStringList logged;
            for (auto m = unread.globalMatch(QString::fromUtf8(LogText())); m.hasNext();) {
                const QRegularExpressionMatch match = m.next();
                logged << match.captured(1) + u' ' + match.captured(2);
            }
            for (auto m = ambiguous.globalMatch(QString::fromUtf8(LogText())); m.hasNext();)
                logged << m.next().captured(1) + QStringLiteral(" ambiguous");
            logged.removeDuplicates();
            const QStringList officeLogged{"25/12/2027 MM/dd/yyyy"};
            const QStringList laptopLogged{"25/12/2027 MM/dd/yyyy", "12/02/2027 ambiguous",
                                           "03/04/2027 ambiguous"};
            if (installation == &office)
                QVERIFY2(logged.isEmpty() || logged == officeLogged, qPrintable(logged.join(u'|')));
            else
                QCOMPARE(logged, laptopLogged);
            // No deadline moves unseen: the laptop names the deposit text that became a date
            // there, and where the hearing moved to the first upload's reading, that is logged.
            if (installation == &laptop && hearing.last() != QDate(2027, 12, 2))
                QCOMPARE(LogCount("Sync: \"Udienza\": due date "), 1);
            if (installation == &office && hearing.first() != QDate(2027, 2, 12))
                QCOMPARE(LogCount("Sync: \"Udienza\": due date "), 1);
            QCOMPARE(LogCount("Sync: \"Deposito\": due date 25/12/2027 -> 12/25/2027, from the "
                              "server"),
                     installation == &laptop ? 1 : 0);
        }

        // The server's file: one header, and every date in its form.
        const QByteArray file = ReadAll(m_root.filePath(m_dir + QStringLiteral("/tasks.tsv")));
        const QList<QByteArray> lines = file.trimmed().split('\n');
        QVERIFY2(lines.first().startsWith("#tidora dates="), file.constData());
        const TDateTextReader form(TaskFileHeaderDateForm(QString::fromUtf8(lines.first())));
        QCOMPARE(form.Valid(), true);
        QCOMPARE(lines.size(), 6); // the header and the five tasks
        for (const QByteArray &line : lines.mid(1)) {
            QVERIFY2(!line.startsWith('#'), file.constData());
            QDate date;
            QVERIFY2(form.TryRead(TTaskItem::FromLine(QString::fromUtf8(line)).DueDate, date),
                     file.constData());
        }
        m_dir.clear();
    }

private:
    TFtpSettings Settings() const
    {
        return TFtpSettings{m_server.address(), m_dir.isEmpty() ? QStringLiteral("shared") : m_dir,
                            QStringLiteral("alice"), QStringLiteral("secret")};
    }
    // The start: the local file, then the automatic load.
    bool Start(TInstallation &installation)
    {
        installation.List.Clear();
        if (QFile::exists(GetTasksFilePath()))
            LoadTasks(installation.List);
        return NetLoadFromFTP(Settings(), installation.List, m_view);
    }
    // The quit: the local save, then the automatic upload.
    bool Quit(TInstallation &installation)
    {
        SaveTasks(installation.List);
        TNetRunOptions atQuit;
        atQuit.SaveLocalFirst = false;
        atQuit.ShowMessages = false;
        return NetSaveToFTP(Settings(), installation.List, m_view, atQuit);
    }

    QTemporaryDir m_root;
    QString m_dir;
    TPythonServer m_server;
    TQuietView m_view;
};

QTEST_GUILESS_MAIN(TestFtpLocales)
#include "tst_FtpLocales.moc"
