/*
 * Shows messages and questions in two ways: the blocking calls run a box through Ask and return
 * its button, while the calls ending in Later open a box on the heap and hand the button to a
 * callback. Both first look at one shared queue of answers. When it holds one, no box is created:
 * the text and icon are recorded and the queued answer is used instead. The queue and the two
 * records are function-local statics with no lock, so every caller in the process shares them.
 */
#include "ui/MessageBoxes.h"

#include "settings/LangHelper.h"

#include <QPushButton>
#include <QQueue>
#include <QStringList>

#include <memory>

namespace {

QQueue<QMessageBox::StandardButton> &Answers()
{
    static QQueue<QMessageBox::StandardButton> answers;
    return answers;
}

// Each answered box appends here and to AnsweredIcons, so equal positions describe the same box as
// long as both records are taken together.
QStringList &AnsweredTexts()
{
    static QStringList texts;
    return texts;
}

QList<QMessageBox::Icon> &AnsweredIcons()
{
    static QList<QMessageBox::Icon> icons;
    return icons;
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
    // AskYesNoCancel therefore gives Cancel here although its default is No, while AskYesNo, which
    // has no Cancel button, gives No.
    if (!box.clickedButton()) // closed without an answer (a quit): as its Cancel
        return buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : byDefault;
    return box.standardButton(box.clickedButton());
}

} // namespace

QMessageBox::StandardButton ShowMessageBox(QWidget *parent, const QString &text,
                                           QMessageBox::Icon icon)
{
    if (!Answers().isEmpty()) {
        AnsweredTexts().append(text);
        AnsweredIcons().append(icon);
        // The value comes back as it was queued, without a check against the buttons this box
        // would have had.
        return Answers().dequeue();
    }
    return Ask(parent, icon, text, QMessageBox::Ok, QMessageBox::Ok);
}

QMessageBox::StandardButton AskYesNoCancel(QWidget *parent, const QString &text)
{
    if (!Answers().isEmpty()) {
        AnsweredTexts().append(text);
        AnsweredIcons().append(QMessageBox::Question);
        return Answers().dequeue();
    }
    return Ask(parent, QMessageBox::Question, text,
               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
}

QMessageBox::StandardButton AskYesNo(QWidget *parent, const QString &text)
{
    if (!Answers().isEmpty()) {
        AnsweredTexts().append(text);
        AnsweredIcons().append(QMessageBox::Question);
        return Answers().dequeue();
    }
    return Ask(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No,
               QMessageBox::No);
}

namespace {

// Answers a queued test answer at once (true), recording the text; otherwise false.
bool AnswerFromQueue(const QString &text,
                     const std::function<void(QMessageBox::StandardButton)> &answer,
                     QMessageBox::Icon icon = QMessageBox::Question)
{
    if (Answers().isEmpty())
        return false;
    AnsweredTexts().append(text);
    AnsweredIcons().append(icon);
    // The answer leaves the queue before the callback runs, so a callback that asks another
    // question takes the next answer, not this one again.
    answer(Answers().dequeue());
    return true;
}

// Opens `box` without blocking and answers once, from the event loop: the button pressed, or
// `closedWithout` when the box was closed (or destroyed) without one.
void OpenAnsweringOnce(QMessageBox *box, QMessageBox::StandardButton closedWithout,
                       std::function<void(QMessageBox::StandardButton)> answer)
{
    // The box deletes itself once closed, so the callers keep no pointer to it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    // Shared, because each of the two connections below holds its own copy of `reply`; a plain
    // bool would be copied with it and both could answer.
    auto given = std::make_shared<bool>(false);
    const auto reply = [given, answer](QMessageBox::StandardButton button) {
        if (*given)
            return;
        *given = true;
        // The flag is already set here, so a callback that leads to the box being destroyed does
        // not get a second answer.
        answer(button);
    };
    QObject::connect(box, &QMessageBox::finished, box, [box, reply, closedWithout](int) {
        reply(box->clickedButton() ? box->standardButton(box->clickedButton()) : closedWithout);
    });
    // Covers a box destroyed without finishing, for example along with its parent. After a normal
    // close this fires too, and the flag drops it. The QMessageBox part is already gone by then,
    // so only `closedWithout` may be used, never `box`.
    QObject::connect(box, &QObject::destroyed, [reply, closedWithout] { reply(closedWithout); });
    box->open();
}

} // namespace

void AskYesNoCancelLater(QWidget *parent, const QString &text,
                         std::function<void(QMessageBox::StandardButton)> answer)
{
    if (AnswerFromQueue(text, answer))
        return;
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Tidora..."), text,
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box->setDefaultButton(QMessageBox::No);
    // A box closed without a button (a quit closing it) answers Cancel.
    OpenAnsweringOnce(box, QMessageBox::Cancel, std::move(answer));
}

void AskRetryOrQuitAnywayLater(QWidget *parent, const QString &text,
                               std::function<void(QMessageBox::StandardButton)> answer)
{
    // The list could not be saved: an error, whatever is answered.
    if (AnswerFromQueue(text, answer, QMessageBox::Critical))
        return;
    auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Tidora..."), text,
                                QMessageBox::Retry | QMessageBox::Discard, parent);
    // Only the labels change: the buttons stay Retry and Discard, and those are the values the
    // callback receives.
    box->button(QMessageBox::Retry)->setText(Cat().sQuitRetry);
    box->button(QMessageBox::Discard)->setText(Cat().sQuitAnyway);
    box->setDefaultButton(QMessageBox::Retry);
    // Qt finds no escape button by itself among Retry and Discard, and the Escape key would then
    // do nothing; with this it counts as Retry.
    box->setEscapeButton(QMessageBox::Retry);
    OpenAnsweringOnce(box, QMessageBox::Retry, std::move(answer));
}

void ShowMessageLater(QWidget *parent, const QString &text, QMessageBox::Icon icon,
                      std::function<void()> closed)
{
    // Wraps `closed` in a callback that ignores the button, so that it can go through the same two
    // routes as the questions.
    const auto answer = [closed = std::move(closed)](QMessageBox::StandardButton) { closed(); };
    if (AnswerFromQueue(text, answer, icon))
        return;
    auto *box = new QMessageBox(icon, QStringLiteral("Tidora..."), text, QMessageBox::Ok, parent);
    OpenAnsweringOnce(box, QMessageBox::Ok, answer);
}

void AskYesNoLater(QWidget *parent, const QString &text, QMessageBox::Icon icon,
                   std::function<void(QMessageBox::StandardButton)> answer)
{
    if (AnswerFromQueue(text, answer, icon))
        return;
    auto *box = new QMessageBox(icon, QStringLiteral("Tidora..."), text,
                                QMessageBox::Yes | QMessageBox::No, parent);
    box->setDefaultButton(QMessageBox::No);
    OpenAnsweringOnce(box, QMessageBox::No, std::move(answer));
}

void QueueMessageBoxAnswerForTesting(QMessageBox::StandardButton answer)
{
    // One answer serves one box, in order: after Yes and No are queued, the first box gets Yes,
    // the second No, and a third is really shown.
    Answers().enqueue(answer);
}

QList<QMessageBox::Icon> TakeAnsweredMessageBoxIconsForTesting()
{
    QList<QMessageBox::Icon> icons;
    // The swap hands over the record and leaves the shared list empty; answers still waiting in
    // the queue are not touched.
    icons.swap(AnsweredIcons());
    return icons;
}

QStringList TakeAnsweredMessageBoxTextsForTesting()
{
    QStringList texts;
    texts.swap(AnsweredTexts());
    return texts;
}
