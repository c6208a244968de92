#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

// A message with OK. Core code's messages (ShowUserMessage) are errors, hence the error icon.
//
// Tests queue the answer of the next box instead of clicking it: while an answer is queued the box
// is not shown, its text and icon are recorded and the answer is returned at once.
QMessageBox::StandardButton ShowMessageBox(QWidget *parent, const QString &text,
                                           QMessageBox::Icon icon = QMessageBox::Critical);
// A question with Yes, No and Cancel, No being the default; answered from the same test queue.
QMessageBox::StandardButton AskYesNoCancel(QWidget *parent, const QString &text);
// Yes or No (No by default; closed without an answer, No).
QMessageBox::StandardButton AskYesNo(QWidget *parent, const QString &text);

// The same question without blocking: the box opens and returns at once; `answer` comes once, from
// the event loop, with Yes, No, or Cancel when the box was closed (or destroyed) without a button.
// A queued test answer is given at once.
void AskYesNoCancelLater(QWidget *parent, const QString &text,
                         std::function<void(QMessageBox::StandardButton)> answer);

// Retry or Quit anyway (labelled with the catalogue's texts), without blocking: `answer` comes once
// with Retry, or Discard for Quit anyway; a box closed without a button answers Retry. Answered
// from the test queue like the others.
void AskRetryOrQuitAnywayLater(QWidget *parent, const QString &text,
                               std::function<void(QMessageBox::StandardButton)> answer);
// A message that does not block; `closed` comes once when it has been closed (or destroyed).
void ShowMessageLater(QWidget *parent, const QString &text, QMessageBox::Icon icon,
                      std::function<void()> closed);

// Yes or No with `icon`, without blocking: `answer` comes once, No when closed without a button.
void AskYesNoLater(QWidget *parent, const QString &text, QMessageBox::Icon icon,
                   std::function<void(QMessageBox::StandardButton)> answer);

void QueueMessageBoxAnswerForTesting(QMessageBox::StandardButton answer);
// Texts of the boxes answered from the queue, oldest first; taking them clears the record.
QStringList TakeAnsweredMessageBoxTextsForTesting();
// The icons of the boxes answered from the queue, oldest first; taking them clears the record.
QList<QMessageBox::Icon> TakeAnsweredMessageBoxIconsForTesting();
