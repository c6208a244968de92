// Telling a task file this program could have written from anything else a server may hold.
#include "model/TaskFileCheck.h"

#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTest>

namespace {

const QByteArray kList = "3\tUdienza Forlì\t05/04/2026\t\t\n"
                         "2\tDeposito memoria\t12/04/2026\t01/04/2026\t\n"
                         "5\tBackup\t30/04/2026\t\t1M\n";

QByteArray RandomBytes(int size)
{
    // The fixed seed gives both random rows below the same bytes, and the same on every run.
    QRandomGenerator random(20261215);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

QByteArray Utf16(const QByteArray &utf8)
{
    // In UTF-16 each ASCII character has a zero byte, so the encoded list is full of NULs, which
    // is what the check reports.
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return encoder.encode(QString::fromUtf8(utf8));
}

} // namespace

// Each row gives the bytes with the expected verdict, reason and header. A refused file returns no
// header, even if it began with a readable one.
class TestTaskFileCheck : public QObject
{
    Q_OBJECT

private slots:
    void check_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("header");

        QTest::newRow("a list") << kList << true << ""
                                << "";
        QTest::newRow("empty file") << QByteArray() << true << ""
                                    << "";
        // replace() changes the array in place, so it works on a copy of the constant.
        QTest::newRow("CR LF line ends") << QByteArray(kList).replace("\n", "\r\n") << true << ""
                                         << "";
        QTest::newRow("CR line ends") << QByteArray(kList).replace("\n", "\r") << true << ""
                                      << "";
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + kList << true << ""
                                         << "";
        QTest::newRow("blank lines between tasks") << "\n" + kList + "\n\n"
                                                   << true << ""
                                                   << "";
        QTest::newRow("header only") << QByteArray("#tidora dates=dd/MM/yyyy\n") << true << ""
                                     << "#tidora dates=dd/MM/yyyy";
        // The header comes back without the byte-order mark before it and without its CR LF.
        QTest::newRow("header and tasks, after a mark")
            << "\xEF\xBB\xBF#tidora dates=dd.MM.yyyy\r\n" + kList << true << ""
            << "#tidora dates=dd.MM.yyyy";
        QTest::newRow("header with a later item")
            << "#tidora dates=yyyy-MM-dd more=2\n" + kList << true << ""
            << "#tidora dates=yyyy-MM-dd more=2";
        QTest::newRow("sixth field: a task id")
            << QByteArray("1\tCall\t05/04/2026\t\t\t0123456789abcdef0123456789abcdef\n") << true
            << ""
            << "";
        QTest::newRow("negative colour")
            << QByteArray("-3\tOdd colour\t05/04/2026\t\t\n") << true << ""
            << "";
        // The check looks at the shape of a line and not at its dates, so any text passes as a due
        // date.
        QTest::newRow("due date that is no date")
            << QByteArray("1\tSome day\tnext week\t\t\n") << true << ""
            << "";
        QTest::newRow("title with a tab inside quotes")
            << QByteArray("1\t\"Tab\there\"\t05/04/2026\t\t\n") << true << ""
            << "";

        // These bytes are not valid UTF-8 either; the expected reason shows that NUL bytes are
        // reported first.
        QTest::newRow("random bytes") << RandomBytes(4096) << false << "holds a NUL byte"
                                      << "";
        // With the NULs replaced, the same bytes get as far as the encoding check.
        QTest::newRow("random bytes without NUL")
            << RandomBytes(4096).replace('\0', 'x') << false << "not UTF-8"
            << "";
        QTest::newRow("UTF-16 copy of a list") << Utf16(kList) << false << "holds a NUL byte"
                                               << "";
        // The loader reads such a line as Latin-1, but this check is stricter and refuses it.
        QTest::newRow("Latin-1 text")
            << QByteArray("1\tUdienza Forl\xEC\t05/04/2026\t\t\n") << false << "not UTF-8"
            << "";
        // Three tab-separated fields are enough for a task line, but "Name" in the first one is no
        // number.
        QTest::newRow("spreadsheet export")
            << QByteArray("Name\tQuantity\tPrice\nApples\t3\t1.20\nPears\t5\t2.10\n") << false
            << "line 1 is not a task line"
            << "";
        // Seven bytes less leave the last line as "5\tBackup\t30/04/20". It still has three
        // fields, so only the missing line break gives the cut away.
        QTest::newRow("cut mid-line") << kList.left(kList.size() - 7) << false
                                      << "does not end with a line break (cut short?)"
                                      << "";
        QTest::newRow("a line with two fields")
            << "#tidora dates=MM/dd/yyyy\n" + kList + "1\tOnly a title\n"
            << false << "line 5 is not a task line"
            << "";
        QTest::newRow("colour that is no number")
            << QByteArray("red\tTitle\t05/04/2026\t\t\n") << false << "line 1 is not a task line"
            << "";
        // The quotes are removed before the title is judged, so a quoted nothing counts as empty.
        QTest::newRow("empty title")
            << QByteArray("1\t\"\"\t05/04/2026\t\t\n") << false << "line 1 is not a task line"
            << "";
        // A header counts only on the first line. Further down it is judged as a task line and
        // fails as one.
        QTest::newRow("header not on the first line") << kList + "#tidora 2\n"
                                                      << false << "line 4 is not a task line"
                                                      << "";
        QTest::newRow("header without a date form") << "#tidora 2\n" + kList << false
                                                    << "the header names no date form this "
                                                       "program reads"
                                                    << "";
        QTest::newRow("header naming month names")
            << "#tidora dates=dd MMM yyyy\n" + kList << false
            << "the header names no date form this program reads"
            << "";
        // Line breaks alone are valid content, so the one byte above the limit is the only reason
        // to refuse this file.
        QTest::newRow("too large")
            << QByteArray(kMaxTaskFileBytes + 1, '\n') << false << "larger than 16 MiB"
            << "";
    }

    void check()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        QFETCH(QString, reason);
        QFETCH(QString, header);
        // The reason is compared as well as the verdict, so a file refused on the wrong ground
        // fails the test.
        const TTaskFileCheck result = CheckTaskFile(bytes);
        QCOMPARE(result.Ok, ok);
        QCOMPARE(result.Reason, reason);
        QCOMPARE(result.Header, header);
    }

    // The largest file allowed still passes.
    void sixteenMiBExactlyPasses()
    {
        // Together with the "too large" row this pins the limit from both sides: kMaxTaskFileBytes
        // passes and one byte more does not.
        QVERIFY(CheckTaskFile(QByteArray(kMaxTaskFileBytes, '\n')).Ok);
    }
};

QTEST_GUILESS_MAIN(TestTaskFileCheck)
#include "tst_TaskFileCheck.moc"
