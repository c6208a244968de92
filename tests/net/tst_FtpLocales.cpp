// Two installations in different locales, an Italian office desktop and a laptop set to US
// English, sharing one list through a real FTP server: each reads the other's dates on the right
// day, and the server's file holds one date form.
#include "dates/StringHelper.h"
#include "model/FileHelper.h"
#include "model/TaskDateKey.h"
#include "model/TaskFileHelper.h"
#include "model/TaskList.h"
#include "net/NetSync.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "tests/common/TestEnv.h"
#include "tests/net/NetTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTest>

#include <algorithm>
#include <utility>

namespace {

class TQuietView final : public INetSyncView
{
public:
    void ShowWaitAnimation() override {}
    void HideWaitAnimation() override {}
    void ResetColourFilter() override {}
};

// One installation: its home folder and its locale.
struct TInstallation {
    TempHome Home;
    QLocale Locale;
    TTaskList List;
};

// The process becomes that installation.
void Use(const TInstallation &installation)
{
    const QString home = installation.Home.path();
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
    ResetLogPathForTesting();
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

        // The server's file: the form of the installation that saved last, and every date in it.
        const QByteArray file = ReadAll(m_root.filePath(QStringLiteral("shared/tasks.tsv")));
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
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    }

private:
    TFtpSettings Settings() const
    {
        return TFtpSettings{m_server.address(), QStringLiteral("shared"), QStringLiteral("alice"),
                            QStringLiteral("secret")};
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
    TPythonServer m_server;
    TQuietView m_view;
};

QTEST_GUILESS_MAIN(TestFtpLocales)
#include "tst_FtpLocales.moc"
