// The CalDAV sync of 1,000 tasks against a local Radicale (tests/servers/caldav_server.py): the
// first upload, a sync with nothing changed, and a sync after ten edits.
#include "bench/BenchHome.h"
#include "model/CalDavBase.h"
#include "model/TaskDocument.h"
#include "net/CalDavClient.h"
#include "net/CalDavSync.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <memory>

namespace {

// Radicale on 127.0.0.1 for the whole run.
class TRadicale
{
public:
    TRadicale()
    {
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(TIDORA_TEST_SERVERS_DIR "/caldav_server.py"),
                         m_dir.path()});
        // Output can arrive in pieces, so all text read so far is matched again after each read:
        // "po" followed by "rt 5000" still matches. A wait of 15 seconds without output ends the
        // loop with m_port still 0.
        QByteArray out;
        const QRegularExpression portLine(QStringLiteral("port (\\d+)"));
        while (m_port == 0 && m_process.waitForReadyRead(15000)) {
            out += m_process.readAllStandardOutput();
            const auto m = portLine.match(QString::fromUtf8(out));
            if (m.hasMatch())
                m_port = m.captured(1).toInt();
        }
    }
    ~TRadicale()
    {
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
    QString Url(const QString &name) const
    {
        return QStringLiteral("http://127.0.0.1:%1/alice/%2/").arg(m_port).arg(name);
    }

private:
    // Declared before m_process, so it is destroyed after it: the folder handed to the server
    // outlives the process object.
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// The first call starts the server and later calls share it. That call comes from NewCollection,
// which the benchmarks run outside their timed part, so the server's start is not measured.
TRadicale &Server()
{
    static TRadicale server;
    return server;
}

// Makes the callback-based sync blocking. The lambda may capture locals by reference because
// exec() returns only after the callback quits the loop. The callback must come from the event
// loop: a quit() before exec() would have no effect.
TCalDavCounts RunSync(TTaskDocument &document, const QString &url)
{
    QEventLoop loop;
    TCalDavCounts result;
    StartCalDavSync({url, QStringLiteral("alice"), QStringLiteral("secret")}, document, {},
                    [&](bool, const TCalDavCounts &counts) {
                        result = counts;
                        loop.quit();
                    });
    loop.exec();
    return result;
}

// The same list on every run: for i = 702 the first argument is 3 and the due date 3 January 2026.
TTaskList Tasks(int count)
{
    TTaskList list;
    for (int i = 0; i < count; ++i)
        list.Add(TTaskItem::Create(1 + i % 5, QStringLiteral("Udienza n. %1").arg(i), QString(),
                                   QDate(2026, 1, 1).addDays(i % 700), QDate()));
    return list;
}

// The counter gives each call its own collection, and removing the base file keeps state of an
// earlier one out of the next sync. A TBenchHome must already exist, so that the path lies in the
// throw-away home.
QString NewCollection()
{
    static int n = 0;
    const QString url = Server().Url(QStringLiteral("bench%1").arg(++n));
    TCalDavClient({url, QStringLiteral("alice"), QStringLiteral("secret")}, {})
        .MakeCalendar(QStringLiteral("Tidora"));
    QFile::remove(CalDavBaseFilePath());
    return url;
}

void BM_FirstUpload(benchmark::State &state)
{
    TBenchHome home;
    TTaskDocument document;
    TCalDavCounts counts;
    for (auto _ : state) {
        state.PauseTiming();
        const QString url = NewCollection();
        document.ResetForTesting(Tasks(int(state.range(0))));
        state.ResumeTiming();
        counts = RunSync(document, url);
    }
    state.counters["requests"] = counts.Requests;
    state.counters["sent"] = counts.Sent;
}

void BM_UnchangedSync(benchmark::State &state)
{
    TBenchHome home;
    TTaskDocument document;
    const QString url = NewCollection();
    document.ResetForTesting(Tasks(int(state.range(0))));
    // This untimed upload leaves nothing new to send when the loop starts.
    RunSync(document, url);
    TCalDavCounts counts;
    for (auto _ : state)
        counts = RunSync(document, url);
    state.counters["requests"] = counts.Requests;
    state.counters["sent"] = counts.Sent;
}

void BM_SyncAfterTenEdits(benchmark::State &state)
{
    TBenchHome home;
    TTaskDocument document;
    const QString url = NewCollection();
    document.ResetForTesting(Tasks(int(state.range(0))));
    RunSync(document, url);
    TCalDavCounts counts;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each round steps the next ten positions: round 3 takes 30 to 39. The modulo wraps round
        // at the end of the list.
        for (int i = 0; i < 10; ++i)
            document.StepColour(
                document.Tasks().At((round * 10 + i) % document.Tasks().Count()).InternalID);
        ++round;
        state.ResumeTiming();
        counts = RunSync(document, url);
    }
    state.counters["requests"] = counts.Requests;
    state.counters["sent"] = counts.Sent;
}

} // namespace

BENCHMARK(BM_FirstUpload)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UnchangedSync)->Arg(1000)->Unit(benchmark::kMillisecond);
// Ten fixed iterations of ten edits cover positions 0 to 99 of the 1,000.
BENCHMARK(BM_SyncAfterTenEdits)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
