// Opening the manual and the maker's site through the desktop, with a recording opener command
// of our own first on the PATH.
#include "platform/DocumentOpener.h"
#include "settings/LangHelper.h"
#include "system/LogHelper.h"
#include "tests/common/TestEnv.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Takes the place of the desktop's file opener.
class TUrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
    Q_INVOKABLE void open(const QUrl &url) { opened.append(url); }
};

class TstDocumentOpener : public QObject
{
    Q_OBJECT

    QTemporaryDir m_bin;
    QByteArray m_oldPath;

    QString Record() const { return m_bin.filePath(QStringLiteral("record")); }

    // The arguments the opener received, one per element; empty until it has run.
    QStringList Received() const
    {
        const QByteArray bytes = ReadAll(Record());
        if (bytes.isEmpty())
            return {};
        QStringList args = QString::fromUtf8(bytes).split(QLatin1Char('\0'));
        args.removeLast(); // after the last terminator
        return args;
    }

private Q_SLOTS:
    void initTestCase()
    {
        LoadEnglishMessages();
        // Writes each argument NUL-terminated, then moves the file into place in one step.
        const QByteArray script = "#!/bin/sh\n"
                                  "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.tmp\"\n"
                                  "mv \"$0.tmp\" \"$(dirname \"$0\")/record\"\n";
        const QString opener = m_bin.filePath(TDesktopDocumentOpener::LaunchCommand());
        QVERIFY(WriteAll(opener, script));
        QVERIFY(
            QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_oldPath);
    }

    void cleanupTestCase() { qputenv("PATH", m_oldPath); }

    void init() { QFile::remove(Record()); }

    void launchFilePassesTheTargetAsOneArgument_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("site") << QStringLiteral("https://www.tidora.example");
        QTest::newRow("shell characters stay text")
            << QStringLiteral("http://x.example/a b;touch pwned $(touch pwned) `touch pwned`");
        QTest::newRow("non-ASCII file name") << QStringLiteral("/tmp/Scadenze d'udienza è.pdf");
    }

    void launchFilePassesTheTargetAsOneArgument()
    {
        QFETCH(QString, target);
        TempHome home;
        TDesktopDocumentOpener opener;

        opener.LaunchFile(target);

        QTRY_COMPARE(Received(), QStringList{target});
        QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
        QVERIFY(!QFile::exists(m_bin.filePath(QStringLiteral("pwned"))));
        QVERIFY2(ReadAll(CurrentLogFilePath()).isEmpty(), "LaunchFile logs nothing");
    }

    // The offscreen platform opens nothing by itself, which stands for a desktop that refuses;
    // a URL handler stands for one that accepts.
    void openUrl_data()
    {
        QTest::addColumn<bool>("manualPresent");
        QTest::addColumn<bool>("desktopAccepts");
        QTest::newRow("opened") << true << true;
        QTest::newRow("refused by the desktop") << true << false;
        QTest::newRow("manual deleted") << false << true;
    }

    void openUrl()
    {
        QFETCH(bool, manualPresent);
        QFETCH(bool, desktopAccepts);
        TempHome home;
        const QString manual = home.path() + QStringLiteral("/Documents/tidora/tidora.pdf");
        if (manualPresent)
            QVERIFY(WriteAll(manual, "%PDF-1.4\n"));
        TUrlRecorder desktop;
        if (desktopAccepts)
            QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
        auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });

        TDesktopDocumentOpener().OpenURL(manual, QStringLiteral("application/pdf"));

        const bool opened = manualPresent && desktopAccepts;
        QCOMPARE(desktop.opened, opened ? QList<QUrl>{QUrl::fromLocalFile(manual)} : QList<QUrl>{});
        const QString log = QString::fromUtf8(ReadAll(CurrentLogFilePath()));
        QCOMPARE(log.count(QStringLiteral("[INFO] Unable to open file \n")), opened ? 0 : 1);
    }
};

QTEST_MAIN(TstDocumentOpener)
#include "tst_DocumentOpener.moc"
