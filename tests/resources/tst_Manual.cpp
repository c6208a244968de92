/*
 * Checks the PDF manual built into the program, both how it reaches the user's data folder and
 * what it says. The delivery tests call ExtractManual inside a TempHome and compare the file with
 * the built-in bytes, after a first run, over a differing copy, over an identical one and after a
 * deletion. The content tests write the built-in PDF to a temporary folder, because pdftotext and
 * qpdf work on a file, and compare its outline and text with the Markdown sources and the window's
 * labels. The loaded message catalogue is shared by the whole process and decides which manual is
 * extracted, so a test loads its language first and cleanup() goes back to English.
 */
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include "model/FileHelper.h"
#include "settings/LangHelper.h"
#include "tests/common/TestEnv.h"

namespace {

// Gives an empty array when the resource cannot be opened. Two empty arrays compare equal, so a
// test that relies on this also needs a check on the content, such as the one for the %PDF-
// header.
QByteArray BuiltInManual(const QString &language)
{
    QFile resource(BuiltInManualPath(language));
    return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
}

// Any code other than "it" loads English.
void LoadMessages(const QString &language)
{
    if (language == QLatin1String("it"))
        LoadItalianMessages();
    else
        LoadEnglishMessages();
}

// The title line of each language's manual.
QString ManualTitle(const QString &language)
{
    return language == QLatin1String("it") ? QStringLiteral("Manuale di Tidora")
                                           : QStringLiteral("Tidora user manual");
}

// Runs a tool (poppler's, qpdf) and returns its standard output; fails the test when it cannot
// run.
QString RunTool(const QString &tool, const QStringList &args)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        // qFail records the failure but does not leave the running test, so the function returns
        // an empty string and its callers must cope with one: PageCount gives -1, Outline an empty
        // list.
        QTest::qFail(qPrintable(tool + QStringLiteral(" (poppler-utils, qpdf) is not installed")),
                     __FILE__, __LINE__);
        return {};
    }
    QProcess process;
    process.start(program, args);
    // Covers a tool that does not start, one still running after 60 seconds, a crash and a
    // non-zero exit code. In each case the output is dropped, so callers never parse a partial
    // result. A tool still running is killed when the QProcess is destroyed.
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
    // The multiline option lets ^ and $ match at the line breaks inside pdfinfo's report, so a
    // line "Pages:   12" in the middle of it gives 12.
    const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)\\s*$"),
                                   QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = pages.match(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    // -1 cannot be a real count, so a report without the line fails the caller's minimum.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The first non-blank line of one page's text.
QString FirstLineOfPage(const QString &pdf, int page)
{
    // The same number as first and last page limits the text to that page, and the final "-" sends
    // it to standard output, where RunTool collects it.
    const QString text = RunTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                  QString::number(page), QStringLiteral("-enc"),
                                  QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    // Reached for a page without text, and also when the tool failed.
    return {};
}

// Shared by Outline and SourceHeadings so that their lists can be compared index by index. A
// Markdown source has no pages, so there the page stays 0.
struct TOutlineItem {
    QString title;
    int page = 0; // from 1
    int depth = 0;
};

// The PDF's outline in reading order, as qpdf reads it.
QList<TOutlineItem> Outline(const QString &pdf)
{
    // If qpdf fails, the empty text parses to a null document and the list stays empty.
    const QJsonDocument json = QJsonDocument::fromJson(
        RunTool(QStringLiteral("qpdf"),
                {QStringLiteral("--json=2"), QStringLiteral("--json-key=outlines"), pdf})
            .toUtf8());
    QList<TOutlineItem> items;
    // A std::function because the lambda has to call itself by name.
    std::function<void(const QJsonArray &, int)> walk = [&](const QJsonArray &level, int depth) {
        for (const QJsonValue &v : level) {
            const QJsonObject o = v.toObject();
            // The item goes in before its children, which gives reading order: a chapter at depth
            // 0, its sections at depth 1, then the next chapter.
            items.append({o.value(QLatin1String("title")).toString(),
                          o.value(QLatin1String("destpageposfrom1")).toInt(), depth});
            walk(o.value(QLatin1String("kids")).toArray(), depth + 1);
        }
    };
    walk(json.object().value(QLatin1String("outlines")).toArray(), 0);
    return items;
}

// The headings of a manual source ("# 1. Getting started" -> depth 0, "1. Getting started").
QList<TOutlineItem> SourceHeadings(const QString &language)
{
    QList<TOutlineItem> headings;
    // TIDORA_MANUAL_SOURCES has to be a string literal, since the compiler joins it to "/manual_";
    // for "it" the path ends in /manual_it.md.
    const QString source = QStringLiteral(TIDORA_MANUAL_SOURCES "/manual_") + language
        + QStringLiteral(".md");
    // Group 1 is the run of hashes and group 2 the title without trailing blanks. "## 2.1 Tabs"
    // has two hashes, so depth 1 and title "2.1 Tabs". A line with no blank after the hashes is
    // not a heading.
    const QRegularExpression heading(QStringLiteral("^(#+)\\s+(.+?)\\s*$"));
    for (const QString &line : QString::fromUtf8(ReadAll(source)).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = heading.match(line);
        if (m.hasMatch())
            headings.append({m.captured(2), 0, int(m.capturedLength(1)) - 1});
    }
    return headings;
}

} // namespace

class TestManual : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each data row, failed ones included, so Italian messages do not leak into the
    // next test.
    void cleanup() { LoadEnglishMessages(); }
    void userGetsTheManualOfTheirLanguage_data();
    void userGetsTheManualOfTheirLanguage();
    void outlineNamesTheSections_data();
    void outlineNamesTheSections();
    void windowChaptersNameEveryTabAndButton_data();
    void windowChaptersNameEveryTabAndButton();
    void differingCopyIsReplaced_data();
    void differingCopyIsReplaced();
    void identicalCopyIsLeftAlone();
    void missingFileIsWrittenAgain_data();
    void missingFileIsWrittenAgain();
};

void TestManual::userGetsTheManualOfTheirLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("other");
    QTest::newRow("Italian user") << "it"
                                  << "en";
    QTest::newRow("English user") << "en"
                                  << "it";
}

void TestManual::userGetsTheManualOfTheirLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, other);
    TempHome home;
    LoadMessages(language);
    // ExtractManual takes no language: the messages loaded just before choose the manual, so the
    // two calls must keep this order.
    ExtractManual();
    const QString path = home.dataFolder() + QStringLiteral("/tidora.pdf");
    QCOMPARE(GetManualFilePath(), path);

    const QByteArray bytes = ReadAll(path);
    QCOMPARE(bytes, BuiltInManual(language));
    // Catches both languages leading to the same resource. With the header check below it also
    // rules out two empty resources passing as equal.
    QVERIFY(bytes != BuiltInManual(other));
    QVERIFY(bytes.startsWith("%PDF-"));
    // A PDF closes with this marker, so a file cut short at the end fails here.
    QVERIFY(bytes.right(64).contains("%%EOF"));

    // Several pages, opening on this language's title; the other language's is on none.
    const int pages = PageCount(path);
    // A PageCount of -1 fails here as well, before the loop over the pages could be skipped.
    QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
    QCOMPARE(FirstLineOfPage(path, 1), ManualTitle(language));
    for (int page = 1; page <= pages; ++page)
        QVERIFY(FirstLineOfPage(path, page) != ManualTitle(other));
}

void TestManual::outlineNamesTheSections_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("it") << "it";
    QTest::newRow("en") << "en";
}

// Every heading of the source is in the outline, nested as in the source, and leads to the page
// that shows it.
void TestManual::outlineNamesTheSections()
{
    QFETCH(QString, language);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("manual.pdf"));
    // Written straight from the resource, without ExtractManual, so a failure here is about the
    // document and not about its delivery.
    QVERIFY(WriteAll(pdf, BuiltInManual(language)));

    const QList<TOutlineItem> outline = Outline(pdf);
    const QList<TOutlineItem> headings = SourceHeadings(language);
    // Without this minimum, a source that gave no headings would agree with a PDF that has no
    // outline.
    QVERIFY(headings.size() >= 10);
    // Must come before the loop, which uses the outline's indexes to read the headings.
    QCOMPARE(outline.size(), headings.size());
    for (int i = 0; i < outline.size(); ++i) {
        QCOMPARE(outline.at(i).title, headings.at(i).title);
        QCOMPARE(outline.at(i).depth, headings.at(i).depth);
        const QString text = RunTool(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-f"), QString::number(outline.at(i).page),
                                      QStringLiteral("-l"), QString::number(outline.at(i).page),
                                      QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                      QStringLiteral("-")});
        // Long titles wrap, and the writer joins "fi" into one glyph.
        QVERIFY2(text.normalized(QString::NormalizationForm_KC)
                     .simplified()
                     .contains(outline.at(i).title),
                 qPrintable(outline.at(i).title + QStringLiteral(" not on page ")
                            + QString::number(outline.at(i).page)));
    }
    // The sections come in order through the document.
    for (int i = 1; i < outline.size(); ++i)
        QVERIFY(outline.at(i).page >= outline.at(i - 1).page);
    // The loop above accepts equal neighbours, so an outline with all its entries on one page
    // would pass it. At least one step forward is required here.
    QVERIFY(outline.last().page > outline.first().page);
}

void TestManual::windowChaptersNameEveryTabAndButton_data()
{
    QTest::addColumn<QString>("language");
    // The test reads these by position, 0, 1 and 2, and looks them up by exact title, so a chapter
    // renamed or renumbered in the manual must be changed here too.
    QTest::addColumn<QStringList>("chapters"); // the tabs, the drawer, the CalDAV tab
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QStringList>("drawer"); // the design's buttons; the catalogue's follow
    QTest::newRow("it") << "it"
                        << QStringList{"La finestra e le sue quattro schede", "Il menu laterale",
                                       "La scheda CalDAV"}
                        << QStringList{"Scadenze", "Opzioni", "Info", "CalDAV"}
                        << QStringList{"help",
                                       "refresh",
                                       "salva",
                                       "Net load",
                                       "Net save",
                                       "nasc completi",
                                       "cancella completi",
                                       "tutorial",
                                       "esci",
                                       "calcolo scadenze"};
    QTest::newRow("en")
        << "en" << QStringList{"The window and its four tabs", "The drawer", "The CalDAV tab"}
        << QStringList{"Tasks", "Options", "Info", "CalDAV"}
        << QStringList{"help",           "refresh",
                       "save",           "Net load",
                       "Net save",       "hide completed",
                       "canc completed", "tutorial",
                       "exit",           "deadline calculator"};
}

// The chapters on the window are in each language's outline and describe the window as it is:
// four tabs, every drawer button, the CalDAV tab's buttons.
void TestManual::windowChaptersNameEveryTabAndButton()
{
    QFETCH(QString, language);
    QFETCH(QStringList, chapters);
    QFETCH(QStringList, tabs);
    QFETCH(QStringList, drawer);
    // The CalDAV labels taken from Cat() further down have to be in the manual's language.
    LoadMessages(language);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("manual.pdf"));
    QVERIFY(WriteAll(pdf, BuiltInManual(language)));
    const QList<TOutlineItem> outline = Outline(pdf);

    // The text from a chapter's page to the next heading's page, on one line.
    auto chapterText = [&](const QString &title) {
        for (int i = 0; i < outline.size(); ++i) {
            if (outline.at(i).title != title)
                continue;
            // The next entry may be of any depth, so the text stops at the page of the chapter's
            // first subsection if it has one. That page is included, because the chapter may run
            // on to it: a chapter on page 5 with the next heading on page 7 gives pages 5 to 7.
            // The last entry gets its own page alone.
            const int last = i + 1 < outline.size() ? outline.at(i + 1).page : outline.at(i).page;
            return RunTool(QStringLiteral("pdftotext"),
                           {QStringLiteral("-f"), QString::number(outline.at(i).page),
                            QStringLiteral("-l"), QString::number(last), QStringLiteral("-enc"),
                            QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})
                .normalized(QString::NormalizationForm_KC)
                .simplified();
        }
        QTest::qFail(qPrintable(title + QStringLiteral(" is not in the outline")), __FILE__,
                     __LINE__);
        // Spelled out as QString() because the lambda's return type is deduced, and both returns
        // must agree on it. The empty text then fails the first label looked for.
        return QString();
    };
    const QString tabsText = chapterText(chapters.at(0));
    for (const QString &tab : tabs)
        QVERIFY2(tabsText.contains(tab), qPrintable(tab));
    const QString drawerText = chapterText(chapters.at(1));
    // contains() minds upper and lower case, so the manual has to spell a label just as the window
    // does.
    for (const QString &button : drawer + QStringList{Cat().sCalDAVSync})
        QVERIFY2(drawerText.contains(button), qPrintable(button));
    const QString calDavText = chapterText(chapters.at(2));
    for (const QString &button : {Cat().sCalDAVTry, Cat().sCalDAVSyncNow})
        QVERIFY2(calDavText.contains(button), qPrintable(button));
}

void TestManual::differingCopyIsReplaced_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::newRow("damaged manual") << QByteArray("%PDF-1.4\ntruncated");
    QTest::newRow("not a pdf at all") << QByteArray("my own notes");
    QTest::newRow("empty file") << QByteArray();
    // A complete, valid PDF: looking at the header or the end marker would not reveal it, just a
    // comparison with the Italian manual.
    QTest::newRow("the other language's manual") << BuiltInManual(QStringLiteral("en"));
    QByteArray sameSize = BuiltInManual(QStringLiteral("it"));
    // Flips the lowest bit of the middle byte, for example 0x61 to 0x60. Size, header and ending
    // stay the same, so a check of those alone would keep the damaged copy.
    sameSize[sameSize.size() / 2] = char(sameSize.at(sameSize.size() / 2) ^ 1);
    QTest::newRow("one byte changed") << sameSize;
}

void TestManual::differingCopyIsReplaced()
{
    QFETCH(QByteArray, existing);
    TempHome home;
    LoadItalianMessages();
    const QString path = home.dataFolder() + QStringLiteral("/tidora.pdf");
    QVERIFY(WriteAll(path, existing));
    ExtractManual();
    QCOMPARE(ReadAll(path), BuiltInManual(QStringLiteral("it")));
}

void TestManual::identicalCopyIsLeftAlone()
{
    TempHome home;
    LoadItalianMessages();
    ExtractManual();
    const QString path = home.dataFolder() + QStringLiteral("/tidora.pdf");
    // A fixed moment in the past: if the second extraction wrote the file again, even with the
    // same bytes, the modification time would jump to the present.
    const QDateTime written(QDate(2025, 1, 2), QTime(3, 4, 5));
    {
        // setFileTime needs an open file, and ReadWrite opens it without emptying it. The block
        // closes it before its times are read.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(written, QFileDevice::FileModificationTime));
    }
    const QFileInfo before(path);

    ExtractManual();

    const QFileInfo after(path);
    QCOMPARE(after.lastModified(), written);
    QCOMPARE(after.birthTime(), before.birthTime());
    QCOMPARE(ReadAll(path), BuiltInManual(QStringLiteral("it")));
}

void TestManual::missingFileIsWrittenAgain_data()
{
    QTest::addColumn<bool>("removeFolder");
    QTest::newRow("manual deleted") << false;
    // Here the folder has to be created again too, not just the file.
    QTest::newRow("whole data folder deleted") << true;
}

void TestManual::missingFileIsWrittenAgain()
{
    QFETCH(bool, removeFolder);
    TempHome home;
    LoadEnglishMessages();
    const QString path = home.dataFolder() + QStringLiteral("/tidora.pdf");
    // Extracts once so that there is something to delete. The second call comes in the same
    // process, so it must look at the disk and not rely on having extracted before.
    ExtractManual();
    QVERIFY(QFile::exists(path));
    if (removeFolder)
        QVERIFY(QDir(home.dataFolder()).removeRecursively());
    else
        QVERIFY(QFile::remove(path));
    // Proves the deletion worked; otherwise the old copy would satisfy the last comparison.
    QVERIFY(!QFile::exists(path));

    ExtractManual();
    QCOMPARE(ReadAll(path), BuiltInManual(QStringLiteral("en")));
}

// Files, processes and messages need no window system, so this test runs without a display.
QTEST_GUILESS_MAIN(TestManual)
#include "tst_Manual.moc"
