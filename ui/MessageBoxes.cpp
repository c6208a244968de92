#include "ui/MessageBoxes.h"

#include <QPushButton>
#include <QQueue>
#include <QStringList>

namespace {

QQueue<QMessageBox::StandardButton> &Answers()
{
    static QQueue<QMessageBox::StandardButton> answers;
    return answers;
}

QStringList &AnsweredTexts()
{
    static QStringList texts;
    return texts;
}

// Texts come from files, servers and the user (a title, a path, a version found on the web):
// they are shown as they are, never read as markup.
QMessageBox::StandardButton Ask(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton byDefault)
{
    QMessageBox box(icon, QStringLiteral("Tidora..."), text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(byDefault);
    box.exec();
    if (!box.clickedButton()) // closed without an answer (a quit): as its Cancel
        return buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : byDefault;
    return box.standardButton(box.clickedButton());
}

} // namespace

QMessageBox::StandardButton ShowMessageBox(QWidget *parent, const QString &text)
{
    if (!Answers().isEmpty()) {
        AnsweredTexts().append(text);
        return Answers().dequeue();
    }
    return Ask(parent, QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

QMessageBox::StandardButton AskYesNoCancel(QWidget *parent, const QString &text)
{
    if (!Answers().isEmpty()) {
        AnsweredTexts().append(text);
        return Answers().dequeue();
    }
    return Ask(parent, QMessageBox::Question, text,
               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
}

QMessageBox::StandardButton AskYesNo(QWidget *parent, const QString &text)
{
    if (!Answers().isEmpty()) {
        AnsweredTexts().append(text);
        return Answers().dequeue();
    }
    return Ask(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No,
               QMessageBox::No);
}

int AskChoice(QWidget *parent, const QString &text, const QStringList &choices)
{
    if (!Answers().isEmpty()) {
        AnsweredTexts().append(text);
        const QMessageBox::StandardButton answer = Answers().dequeue();
        const int index = answer == QMessageBox::Yes ? 0
            : answer == QMessageBox::No              ? 1
            : answer == QMessageBox::Cancel          ? 2
                                                     : -1;
        return index < choices.size() ? index : -1;
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tidora..."), text, QMessageBox::NoButton,
                    parent);
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton *> buttons;
    for (const QString &choice : choices)
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    if (!buttons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
    box.exec();
    return int(buttons.indexOf(box.clickedButton())); // -1 when closed without a choice
}

void QueueMessageBoxAnswerForTesting(QMessageBox::StandardButton answer)
{
    Answers().enqueue(answer);
}

QStringList TakeAnsweredMessageBoxTextsForTesting()
{
    QStringList texts;
    texts.swap(AnsweredTexts());
    return texts;
}
