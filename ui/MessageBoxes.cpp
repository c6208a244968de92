#include "ui/MessageBoxes.h"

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

} // namespace

QMessageBox::StandardButton ShowMessageBox(QWidget *parent, const QString &text)
{
    if (!Answers().isEmpty()) {
        AnsweredTexts().append(text);
        return Answers().dequeue();
    }
    return QMessageBox::information(parent, QStringLiteral("Tidora..."), text);
}

QMessageBox::StandardButton AskYesNoCancel(QWidget *parent, const QString &text)
{
    if (!Answers().isEmpty()) {
        AnsweredTexts().append(text);
        return Answers().dequeue();
    }
    return QMessageBox::question(parent, QStringLiteral("Tidora..."), text,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                 QMessageBox::No);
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
