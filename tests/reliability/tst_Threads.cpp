// Work that runs off the UI thread, built under ThreadSanitizer by scripts/sanitize.sh: the log
// written from several threads while it rotates and while its memo goes away, and update checks
// on their workers handing their question to the UI thread, and the task writer taking snapshots
// of a list the UI thread keeps changing.
#include "tests/common/TestEnv.h"

#include "model/TaskFileHelper.h"
#include "model/TaskList.h"
#include "model/TaskWriter.h"
#include "net/UpdateHelper.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Answers every request with the same version file.
class TVersionServer
{
public:
    explicit TVersionServer(const QByteArray &version)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this, version] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, version] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                                  + QByteArray::number(version.size())
                                  + "\r\nConnection: close\r\n\r\n" + version);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort());
    }

private:
    QTcpServer m_server;
};

} // namespace

class TestThreads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LoadEnglishMessages(); }

    // Eight threads log while the file rotates twice and the memo is swapped and then destroyed:
    // every line lands whole, once, in its thread's order.
    void logFromManyThreads()
    {
        TempHome home;
        QVERIFY(WriteAll(home.logFile(), QByteArray(0xFFFFF - 4000, 'x') + '\n'));
        constexpr int kThreads = 8;
        constexpr int kLines = 1500;
        auto memo = std::make_unique<QObject>();
        std::map<int, int> lastSeen; // per thread, the last line number the memo got
        bool memoInOrder = true;
        SetLogMemoSink(memo.get(), [&](const QString &msg) {
            const QStringList parts = msg.split(u' ');
            if (parts.size() < 3)
                return;
            const int thread = parts[1].toInt();
            const int line = parts[2].toInt();
            if (lastSeen.count(thread) && lastSeen[thread] >= line)
                memoInOrder = false;
            lastSeen[thread] = line;
        });

        std::atomic<int> running{kThreads};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, &running] {
                const QString filler(60, u'=');
                for (int i = 0; i < kLines; ++i)
                    WriteLog(QStringLiteral("worker %1 %2 ").arg(t).arg(i) + filler, etInfo);
                --running;
            });
        }
        int spins = 0;
        while (running > 0) {
            QCoreApplication::processEvents();
            if (++spins == 200) {
                // The memo goes away while the workers still log.
                SetLogMemoSink(nullptr, {});
                memo.reset();
            }
        }
        for (std::thread &thread : threads)
            thread.join();
        SetLogMemoSink(nullptr, {});
        QCoreApplication::processEvents();
        QVERIFY(memoInOrder);

        static const QRegularExpression whole(QStringLiteral(
            R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[INFO\] worker (\d+) (\d+) ={60}$)"));
        QSet<QString> seen;
        QStringList files{home.logFile()};
        for (int n = 1; n <= 3; ++n)
            files << home.dataFolder() + QStringLiteral("/tidora.%1.log").arg(n);
        QVERIFY(QFile::exists(files[1])); // it did rotate
        for (const QString &file : files) {
            for (const QByteArray &raw : ReadAll(file).split('\n')) {
                const QString line = QString::fromUtf8(raw);
                if (line.isEmpty() || line.startsWith(u'x'))
                    continue;
                const QRegularExpressionMatch m = whole.match(line);
                QVERIFY2(m.hasMatch(), qPrintable(line));
                const QString key = m.captured(1) + u'/' + m.captured(2);
                QVERIFY2(!seen.contains(key), qPrintable(key));
                seen.insert(key);
            }
        }
        QCOMPARE(seen.size(), kThreads * kLines);
    }

    // Checks on workers of their own: each logs from its thread and queues its question to this
    // one; destroying the checker waits for them.
    void updateChecksOnWorkers()
    {
        TempHome home;
        TVersionServer server("99.0.0\n");
        SetUpdateVersionsUrlForTesting(server.url());
        QStringList asked;
        QObject memo;
        int memoLines = 0;
        SetLogMemoSink(&memo, [&memoLines](const QString &) { ++memoLines; });
        {
            TUpdateUi ui;
            ui.ask = [&asked](const QString &question) {
                asked << question;
                return TUpdateAnswer::No;
            };
            TUpdateChecker checker(ui);
            for (int i = 0; i < 4; ++i)
                checker.RunUpdateCheck(true);
            QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 4, 20000);
        }
        SetLogMemoSink(nullptr, {});
        SetUpdateVersionsUrlForTesting(QString());
        for (const QString &question : asked)
            QVERIFY2(question.endsWith(QStringLiteral(" : 99.0.0?")), qPrintable(question));
        QVERIFY(memoLines >= 8); // two lines per check at least
    }

    // Snapshots go to the writer while this thread keeps changing, adding and deleting tasks in
    // the chunks the worker is reading: each write is a whole list, and the last one wins.
    void writerTakesSnapshotsOfAChangingList()
    {
        TempHome home;
        TTaskWriter writer;
        TTaskList list;
        for (int i = 0; i < 3000; ++i) {
            TTaskItem task;
            task.InternalID = i + 1;
            task.Title = QStringLiteral("task %1").arg(i);
            task.DueDate = QStringLiteral("05/04/2026");
            list.Add(task);
        }
        int written = 0;
        connect(&writer, &TTaskWriter::Written, this, [&](bool ok) { written += ok ? 1 : 0; });
        for (int round = 0; round < 200; ++round) {
            writer.Save(list);
            TTaskItem task = list.Item(round * 13 % list.Count());
            task.Title = QStringLiteral("changed %1").arg(round);
            list.SetItem(round * 13 % list.Count(), task);
            if (round % 3 == 0)
                list.Delete(round % list.Count());
            task.InternalID = 10000 + round;
            list.Add(task);
            if (round % 20 == 0)
                QCoreApplication::processEvents();
        }
        writer.Save(list);
        writer.Flush();
        QTRY_COMPARE(writer.WritesFinished() > 0, true);
        TTaskList back;
        QVERIFY(LoadTasksFromFile(home.dataFolder() + QStringLiteral("/tasks.tsv"), back, false));
        QCOMPARE(back.Count(), list.Count());
        QCOMPARE(back.At(back.Count() - 1).Title, list.At(list.Count() - 1).Title);
        QVERIFY(!writer.Failing());
    }
};

QTEST_GUILESS_MAIN(TestThreads)
#include "tst_Threads.moc"
