/*
 * Asks the user for texts or a password in a modal dialog, or takes the reply from a queue that
 * tests fill beforehand. Both queries look at the queue first; a queued reply is recorded together
 * with its question and no dialog is built. The queue and the record are shared by the whole
 * process, so replies must be queued in the order in which the queries will run, whichever kind
 * they are.
 */
#include "ui/InputQueryDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QQueue>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace {

struct TQueuedAnswer {
    bool ok;
    QStringList values;
};

QQueue<TQueuedAnswer> &Answers()
{
    static QQueue<TQueuedAnswer> answers;
    return answers;
}

QList<TInputQueryRecord> &Asked()
{
    static QList<TInputQueryRecord> asked;
    return asked;
}

} // namespace

bool InputQuery(QWidget *parent, const QString &caption, const QStringList &prompts,
                QStringList &values, const TInputQueryPreview &preview)
{
    if (!Answers().isEmpty()) {
        TQueuedAnswer answer = Answers().dequeue();
        // What the user would have read just before answering, with the answer's texts typed.
        const QString shown = preview ? preview(answer.ok ? answer.values : values) : QString();
        // Recorded before the assignment below, so that the record holds the initial values and
        // not the answer.
        Asked().append({caption, prompts, values, shown});
        if (answer.ok)
            values = std::move(answer.values);
        return answer.ok;
    }

    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("InputQuery"));
    dialog.setWindowTitle(caption);
    auto *form = new QFormLayout;
    std::vector<QLineEdit *> edits;
    for (int i = 0; i < prompts.size(); ++i) {
        // Missing initial values give empty fields: two prompts with one value fill the first
        // field and leave the second blank.
        auto *edit = new QLineEdit(i < values.size() ? values.at(i) : QString(), &dialog);
        edit->setMinimumWidth(220);
        auto *label = new QLabel(prompts.at(i), &dialog);
        label->setWordWrap(true);
        form->addRow(label, edit);
        edits.push_back(edit);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *box = new QVBoxLayout(&dialog);
    box->addLayout(form);
    if (preview) {
        auto *shown = new QPlainTextEdit(&dialog);
        shown->setObjectName(QStringLiteral("memInputQueryPreview"));
        shown->setReadOnly(true);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        shown->setLineWrapMode(QPlainTextEdit::NoWrap);
        shown->setMinimumSize(560, 320);
        // The references to the fields and the preview function stay valid because exec() below
        // returns before this function's locals end.
        const auto refresh = [shown, &edits, &preview] {
            QStringList texts;
            for (QLineEdit *edit : edits)
                texts << edit->text();
            shown->setPlainText(preview(texts));
        };
        for (QLineEdit *edit : edits)
            QObject::connect(edit, &QLineEdit::textChanged, shown, refresh);
        // Fills the preview for the initial texts, as textChanged comes only with the first edit.
        refresh();
        box->addWidget(shown, 1);
    }
    box->addWidget(buttons);
    if (!edits.empty()) {
        edits.front()->setFocus();
        edits.front()->selectAll();
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Reached on OK only. The list is rebuilt with one text per prompt, so two prompts return two
    // values even if one was given.
    values.clear();
    for (QLineEdit *edit : edits)
        values << edit->text();
    return true;
}

bool PasswordQuery(QWidget *parent, const QString &caption, const QString &why,
                   const QString &prompt, QString &password)
{
    if (!Answers().isEmpty()) {
        const TQueuedAnswer answer = Answers().dequeue();
        Asked().append({caption, {prompt}, {password}, why});
        // An answer queued as OK without texts gives an empty password.
        if (answer.ok)
            password = answer.values.value(0);
        return answer.ok;
    }

    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("PasswordQuery"));
    dialog.setWindowTitle(caption);
    auto *text = new QLabel(why, &dialog);
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText); // names from the settings
    auto *edit = new QLineEdit(password, &dialog);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMinimumWidth(220);
    auto *form = new QFormLayout;
    form->addRow(new QLabel(prompt, &dialog), edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *box = new QVBoxLayout(&dialog);
    box->addWidget(text);
    box->addLayout(form);
    box->addWidget(buttons);
    edit->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    password = edit->text();
    return true;
}

void QueueInputQueryAnswerForTesting(bool ok, const QStringList &values)
{
    Answers().enqueue({ok, values});
}

QList<TInputQueryRecord> TakeInputQueriesForTesting()
{
    QList<TInputQueryRecord> asked;
    // Swapping with a fresh list empties the shared record in the same step, so the next test
    // starts with none.
    asked.swap(Asked());
    return asked;
}
