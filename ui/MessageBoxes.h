#pragma once

#include <QMessageBox>
#include <QString>

// The window's plain message box for texts from core code (ShowUserMessage).
//
// Tests queue the answer of the next box instead of clicking it: while an answer is queued the box
// is not shown, its text is recorded and the answer is returned at once.
QMessageBox::StandardButton ShowMessageBox(QWidget *parent, const QString &text);
// A question with Yes, No and Cancel, No being the default; answered from the same test queue.
QMessageBox::StandardButton AskYesNoCancel(QWidget *parent, const QString &text);
// Yes or No (No by default; closed without an answer, No).
QMessageBox::StandardButton AskYesNo(QWidget *parent, const QString &text);

// A question with a button per choice (its text); the index of the choice, -1 when the box was
// closed without one. From the same test queue: Yes is the first choice, No the second, Cancel
// the third, any other answer none.
int AskChoice(QWidget *parent, const QString &text, const QStringList &choices);

void QueueMessageBoxAnswerForTesting(QMessageBox::StandardButton answer);
// Texts of the boxes answered from the queue, oldest first; taking them clears the record.
QStringList TakeAnsweredMessageBoxTextsForTesting();
