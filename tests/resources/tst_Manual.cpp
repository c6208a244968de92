#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include "model/FileHelper.h"
#include "tests/common/TestEnv.h"

namespace {

QByteArray BuiltInManual()
{
    QFile resource(QStringLiteral(":/RCMANUAL"));
    return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
}

// Runs a poppler tool and returns its standard output; fails the test when it cannot run.
QString RunPoppler(const QString &tool, const QStringList &args)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        QTest::qFail(qPrintable(tool + QStringLiteral(" (poppler-utils) is not installed")),
                     __FILE__, __LINE__);
        return {};
    }
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        QTest::qFail(qPrintable(tool + QStringLiteral(" failed: ")
                                + QString::fromUtf8(process.readAllStandardError())),
                     __FILE__, __LINE__);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

int PageCount(const QString &pdf)
{
    const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)\\s*$"),
                                   QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = pages.match(RunPoppler(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The first non-blank line of one page's text.
QString FirstLineOfPage(const QString &pdf, int page)
{
    const QString text = RunPoppler(QStringLiteral("pdftotext"),
                                    {QStringLiteral("-f"), QString::number(page),
                                     QStringLiteral("-l"), QString::number(page),
                                     QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                     QStringLiteral("-")});
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    return {};
}

} // namespace

class TestManual : public QObject
{
    Q_OBJECT

private slots:
    void extractedManualIsAMultiPagePdf();
    void existingFileIsKept_data();
    void existingFileIsKept();
    void missingFileIsWrittenAgain_data();
    void missingFileIsWrittenAgain();
};

void TestManual::extractedManualIsAMultiPagePdf()
{
    TempHome home;
    ExtractManual();
    const QString path = home.dataFolder() + QStringLiteral("/tidora.pdf");
    QCOMPARE(GetManualFilePath(), path);

    const QByteArray bytes = ReadAll(path);
    QVERIFY(!bytes.isEmpty());
    QCOMPARE(bytes, BuiltInManual());
    QVERIFY(bytes.startsWith("%PDF-"));
    QVERIFY(bytes.right(64).contains("%%EOF"));

    // Several pages per language, and the Italian part opens a page of its own.
    const int pages = PageCount(path);
    QVERIFY2(pages >= 8, qPrintable(QString::number(pages)));
    QCOMPARE(FirstLineOfPage(path, 1), QStringLiteral("Tidora user manual"));
    int italianPage = 0;
    for (int page = 2; page <= pages && italianPage == 0; ++page)
        if (FirstLineOfPage(path, page) == QLatin1String("Manuale di Tidora"))
            italianPage = page;
    QVERIFY2(italianPage > 2 && italianPage < pages, qPrintable(QString::number(italianPage)));
}

void TestManual::existingFileIsKept_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::newRow("damaged manual") << QByteArray("%PDF-1.4\ntruncated");
    QTest::newRow("not a pdf at all") << QByteArray("my own notes");
    QTest::newRow("empty file") << QByteArray();
}

void TestManual::existingFileIsKept()
{
    QFETCH(QByteArray, existing);
    TempHome home;
    const QString path = home.dataFolder() + QStringLiteral("/tidora.pdf");
    QVERIFY(WriteAll(path, existing));
    ExtractManual();
    QVERIFY(QFile::exists(path));
    QCOMPARE(ReadAll(path), existing);
}

void TestManual::missingFileIsWrittenAgain_data()
{
    QTest::addColumn<bool>("removeFolder");
    QTest::newRow("manual deleted") << false;
    QTest::newRow("whole data folder deleted") << true;
}

void TestManual::missingFileIsWrittenAgain()
{
    QFETCH(bool, removeFolder);
    TempHome home;
    const QString path = home.dataFolder() + QStringLiteral("/tidora.pdf");
    ExtractManual();
    QVERIFY(QFile::exists(path));
    if (removeFolder)
        QVERIFY(QDir(home.dataFolder()).removeRecursively());
    else
        QVERIFY(QFile::remove(path));
    QVERIFY(!QFile::exists(path));

    ExtractManual();
    QCOMPARE(ReadAll(path), BuiltInManual());
}

QTEST_GUILESS_MAIN(TestManual)
#include "tst_Manual.moc"
