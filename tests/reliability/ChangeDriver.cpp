// The program's window, started as the program starts it (settings, task file, start-up), makes
// one kind of change the way the user makes it: clicks and keys on its controls, its questions
// answered by typing into the dialog. Once the change is in the list it logs "Driver: <kind>
// made", and then waits to be killed.
#include "tests/ui/edit/EditTestSupport.h"

#include "model/FileHelper.h"
#include "model/SyncCoordinator.h"
#include "model/TaskList.h"
#include "system/LogHelper.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowTesting.h"
#include "ui/TaskListView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

void Press(TForm1 &form, const char *name)
{
    QTest::mouseClick(W<QPushButton>(form, name), Qt::LeftButton);
}

// Replaces the text of a field as the user does: select all, type.
void TypeOver(QLineEdit *edit, const QString &text)
{
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

// Selects the task's row with a click on its title and gives the list the keyboard.
void SelectRow(TForm1 &form, const QString &title)
{
    ClickRow(form, title, "Title");
    List(form)->setFocus();
}

// Answers the next input dialog once it is up (it runs a loop of its own): types each text into
// its fields, in order, and presses OK.
void AnswerNextQuestion(TForm1 &form, const QStringList &texts)
{
    auto *poll = new QTimer(&form);
    QObject::connect(poll, &QTimer::timeout, &form, [poll, texts] {
        QWidget *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("InputQuery") && w->isVisible())
                dialog = w;
        }
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        const QList<QLineEdit *> fields = dialog->findChildren<QLineEdit *>();
        for (int i = 0; i < texts.size() && i < fields.size(); ++i)
            TypeOver(fields.at(i), texts.at(i));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    poll->start(20);
}

// Picks a line of the wizard's list: opens it, moves to the line and takes it with Return.
void PickWizardLine(TForm1 &form, int line)
{
    auto *combo = W<QComboBox>(form, "cmbWizard");
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }))
        qFatal("the wizard's list did not open");
    view->setCurrentIndex(view->model()->index(line, 0));
    QTest::keyClick(view, Qt::Key_Return);
}

QString DueOf(const QString &title)
{
    return HasTask(title) ? Task(title).DueDate : QString();
}

// Makes the change; returns when it is in the list as it should be.
using TDone = std::function<bool()>;
TDone MakeChange(TForm1 &form, const QString &kind)
{
    if (kind == QLatin1String("add")) {
        Press(form, "btnAdd");
        TypeOver(W<QLineEdit>(form, "edtItem"), QStringLiteral("Added task"));
        TypeOver(W<QLineEdit>(form, "edtDueDate"), QStringLiteral("04/05/2026"));
        Press(form, "btnOKpopup");
        return [] { return DueOf(QStringLiteral("Added task")) == QLatin1String("04/05/2026"); };
    }
    if (kind == QLatin1String("edit")) {
        ClickRow(form, QStringLiteral("Call the notary"), "Button"); // "..." opens the popup
        TypeOver(W<QLineEdit>(form, "edtItem"), QStringLiteral("Edited title"));
        Press(form, "btnOKpopup");
        return [] { return HasTask(QStringLiteral("Edited title")); };
    }
    if (kind == QLatin1String("delete")) {
        SelectRow(form, QStringLiteral("File the appeal"));
        Key(Qt::Key_Delete);
        return [] { return !HasTask(QStringLiteral("File the appeal")); };
    }
    if (kind == QLatin1String("postpone")) {
        SelectRow(form, QStringLiteral("File the appeal"));
        AnswerNextQuestion(form, {QStringLiteral("3"), QStringLiteral("d")});
        Key(Qt::Key_F8);
        return
            [] { return DueOf(QStringLiteral("File the appeal")) == QLatin1String("07/05/2026"); };
    }
    if (kind == QLatin1String("wizard")) {
        // The day the wizard counts from, picked before the line.
        W<QDateEdit>(form, "DateEdit1")->setDate(QDate(2026, 3, 2));
        AnswerNextQuestion(form, {QStringLiteral("Case")});
        PickWizardLine(form, 0);
        return [] { return HasTask(QStringLiteral("Case first")); };
    }
    if (kind == QLatin1String("undo")) {
        // The deletion reaches the file first; the undo that brings the task back must too.
        SelectRow(form, QStringLiteral("File the appeal"));
        Key(Qt::Key_Delete);
        if (!QTest::qWaitFor(
                [] { return !ReadAll(GetTasksFilePath()).contains("File the appeal"); }, 60000))
            qFatal("the deletion was not written");
        List(form)->setFocus();
        Key(Qt::Key_Z, Qt::ControlModifier);
        return [] { return HasTask(QStringLiteral("File the appeal")); };
    }
    if (kind == QLatin1String("sync")) {
        SelectRow(form, QStringLiteral("Call the notary"));
        Key(Qt::Key_L, Qt::ControlModifier); // load from the server
        return
            [] { return !SyncCoordinator().Busy() && HasTask(QStringLiteral("From the server")); };
    }
    // Settings, as the options tab changes them.
    if (kind == QLatin1String("holiday")) {
        TypeOver(W<QLineEdit>(form, "edtLocalHolidays"), QStringLiteral("09/12 Patrono"));
        return [] { return true; };
    }
    if (kind == QLatin1String("caldav")) {
        TypeOver(W<QLineEdit>(form, "edtCalDAVUrl"), QStringLiteral("https://dav.example/anna/"));
        return [] { return true; };
    }
    if (kind == QLatin1String("filter")) {
        W<QCheckBox>(form, "chkShowNotStarted")->click();
        return [] { return true; };
    }
    if (kind == QLatin1String("timeout")) {
        auto *spin = W<QSpinBox>(form, "edtTimeout");
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, QStringLiteral("4500"));
        return [spin] { return spin->value() == 4500; };
    }
    qFatal("unknown change %s", qPrintable(kind));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString kind = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    TForm1 form;
    form.show();
    TDone done;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        if (TMainWindowTesting(form).IsFirstShow())
            return;
        if (!done) {
            poll.stop();
            form.activateWindow();
            if (!QTest::qWaitForWindowActive(&form))
                qFatal("the window did not become active");
            List(form)->setFocus();
            done = MakeChange(form, kind);
            poll.start();
            return;
        }
        if (!done())
            return;
        poll.stop();
        WriteLog(QStringLiteral("Driver: ") + kind + QStringLiteral(" made"), etInfo);
    });
    poll.start(50);
    return app.exec();
}
