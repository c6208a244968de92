// The program's window, started as the program starts it (settings, task file, start-up), makes
// one kind of change through the task document as the window's handlers do, logs "Driver: <kind>
// made" and waits to be killed.
#include "model/TaskDocument.h"
#include "model/TaskList.h"
#include "system/LogHelper.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowTesting.h"

#include <QApplication>
#include <QTimer>

namespace {

qint64 IdOf(const QString &title)
{
    const TTaskList &list = TaskDocument().Tasks();
    for (int i = 0; i < list.Count(); ++i)
        if (list.At(i).Title == title)
            return list.At(i).InternalID;
    return 0;
}

void MakeChange(const QString &kind)
{
    TTaskDocument &doc = TaskDocument();
    if (kind == QLatin1String("add")) {
        doc.AddTask(TTaskItem::Create(1, QStringLiteral("Added task"), QString(),
                                      QDate(2026, 5, 4), QDate()));
    } else if (kind == QLatin1String("edit")) {
        TTaskEdit edit;
        edit.Title = QStringLiteral("Edited title");
        doc.SavePopup(IdOf(QStringLiteral("Call the notary")), edit, false,
                      QStringLiteral("Call the notary"), QStringLiteral("04/05/2026"));
    } else if (kind == QLatin1String("delete")) {
        doc.DeleteTask(IdOf(QStringLiteral("File the appeal")));
    } else if (kind == QLatin1String("postpone")) {
        doc.Postpone(IdOf(QStringLiteral("File the appeal")), 3, QStringLiteral("d"));
    } else if (kind == QLatin1String("undo")) {
        // The deletion is written first; the undo that brings the task back must be too.
        doc.DeleteTask(IdOf(QStringLiteral("File the appeal")));
        QTimer::singleShot(1500, [] {
            TaskDocument().Undo();
            WriteLog(QStringLiteral("Driver: undo made"), etInfo);
        });
        return;
    }
    WriteLog(QStringLiteral("Driver: ") + kind + QStringLiteral(" made"), etInfo);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString kind = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    TForm1 form;
    form.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        if (TMainWindowTesting(form).IsFirstShow())
            return;
        poll.stop();
        MakeChange(kind);
    });
    poll.start(50);
    return app.exec();
}
