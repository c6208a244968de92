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

void AskYesNoCancelLater(QWidget *parent, const QString &text,
                         std::function<void(QMessageBox::StandardButton)> answer)
{
    if (!Answers().isEmpty()) {
        AnsweredTexts().append(text);
        answer(Answers().dequeue());
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("Tidora..."), text,
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(QMessageBox::No);
    // Once: a box closed without a button (a quit closing it) answers Cancel.
    auto given = std::make_shared<bool>(false);
    const auto reply = [given, answer](QMessageBox::StandardButton button) {
        if (*given)
            return;
        *given = true;
        answer(button);
    };
    QObject::connect(box, &QMessageBox::finished, box, [box, reply](int) {
        reply(box->clickedButton() ? box->standardButton(box->clickedButton())
                                   : QMessageBox::Cancel);
    });
    QObject::connect(box, &QObject::destroyed, [reply] { reply(QMessageBox::Cancel); });
    box->open();
}

void AskRetryOrQuitAnywayLater(QWidget *parent, const QString &text,
                               std::function<void(QMessageBox::StandardButton)> answer)
{
    if (!Answers().isEmpty()) {
        AnsweredTexts().append(text);
        answer(Answers().dequeue());
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tidora..."), text,
                                QMessageBox::Retry | QMessageBox::Discard, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->button(QMessageBox::Retry)->setText(Cat().sQuitRetry);
    box->button(QMessageBox::Discard)->setText(Cat().sQuitAnyway);
    box->setDefaultButton(QMessageBox::Retry);
    box->setEscapeButton(QMessageBox::Retry);
    auto given = std::make_shared<bool>(false);
    const auto reply = [given, answer](QMessageBox::StandardButton button) {
        if (*given)
            return;
        *given = true;
        answer(button);
    };
    QObject::connect(box, &QMessageBox::finished, box, [box, reply](int) {
        reply(box->clickedButton() ? box->standardButton(box->clickedButton())
                                   : QMessageBox::Retry);
    });
    QObject::connect(box, &QObject::destroyed, [reply] { reply(QMessageBox::Retry); });
    box->open();
}

void ShowMessageLater(QWidget *parent, const QString &text, QMessageBox::Icon icon,
                      std::function<void()> closed)
{
    if (!Answers().isEmpty()) {
        AnsweredTexts().append(text);
        Answers().dequeue();
        closed();
        return;
    }
    auto *box = new QMessageBox(icon, QStringLiteral("Tidora..."), text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    auto given = std::make_shared<bool>(false);
    const auto reply = [given, closed] {
        if (!*given) {
            *given = true;
            closed();
        }
    };
    QObject::connect(box, &QMessageBox::finished, box, [reply](int) { reply(); });
    QObject::connect(box, &QObject::destroyed, [reply] { reply(); });
    box->open();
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
