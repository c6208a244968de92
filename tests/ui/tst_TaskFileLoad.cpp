// What the start-up's load of the task file tells the user: lines it could not read, and a
// header whose date form it cannot read, which keeps the file as it is through edits.
#include "tests/common/TestWidgets.h"
#include "tests/ui/UiTestSupport.h"

#include "dates/StringHelper.h"
#include "model/FileHelper.h"
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "model/TaskWriter.h"
#include "settings/LangHelper.h"
#include "ui/MainWindow.h"
#include "ui/NoticeArea.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

class TestTaskFileLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        PinClockAndLocale();
        LoadEnglishMessages();
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void droppedLinesAreNamedInANotice()
    {
        const QByteArray bytes = TaskLine(1, QStringLiteral("Kept"), TestToday())
            + "1\tNo due date\t\t\t\n\n1 spaces instead of tabs 05/04/2026\n";
        TWindowFixture fx(bytes);
        fx.Start();
        QCOMPARE(fx.form().windowTitle(), QStringLiteral("Tidora... 1 tasks"));
        QCOMPARE(fx.BackupCount(), 1);
        const QString backup = QDir(fx.home.dataFolder())
                                   .entryInfoList({QStringLiteral("tasks_*.tsv")})
                                   .first()
                                   .filePath();
        QCOMPARE(ReadAll(backup), bytes);
        QCOMPARE(W<TNoticeArea>(fx.form(), "NoticeArea")->Text(QStringLiteral("taskFileLines")),
                 Cat().sNoticeLinesDropped.arg(2).arg(backup));
        const QString name = RightText(GetTasksFilePath(), 30);
        QCOMPARE(fx.CountLog(name + ": line 2 is no task and is left out: 1\tNo due date\t\t\t"),
                 1);
        QCOMPARE(fx.CountLog(name
                             + ": line 4 is no task and is left out: 1 spaces instead of tabs "
                               "05/04/2026"),
                 1);
    }

    // The list is not loaded, a notice says why, and an edit's autosave leaves the file byte
    // for byte (the save-failed notice shows that the edit is not on disk).
    void unreadableHeaderKeepsTheFileThroughAnEdit()
    {
        const QByteArray bytes = "#tidora dates=d MMMM yyyy\n1\tHearing\t3 April 2027\t\t\n";
        TWindowFixture fx(bytes);
        fx.Start();
        TForm1 &form = fx.form();
        QCOMPARE(form.windowTitle(), QStringLiteral("Tidora... 0 tasks"));
        QCOMPARE(W<TNoticeArea>(form, "NoticeArea")->Text(QStringLiteral("taskFileDateForm")),
                 Cat().sNoticeDateFormUnreadable.arg(QStringLiteral("d MMMM yyyy")));
        const int writes = TaskWriter().WritesFinished();
        TaskDocument().AddTask(
            TTaskItem::Create(2, QStringLiteral("Added"), {}, TestToday(), QDate()));
        QTRY_VERIFY(TaskWriter().WritesFinished() > writes);
        QCOMPARE(ReadAll(fx.dataFile(QStringLiteral("tasks.tsv"))), bytes);
        QCOMPARE(fx.BackupCount(), 0);
        QVERIFY(W<QLabel>(form, "lblSaveFailed")->isVisible());
    }
};

QTEST_MAIN(TestTaskFileLoad)
#include "tst_TaskFileLoad.moc"
