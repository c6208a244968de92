#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The input query: a modal dialog with a caption, one labelled text field per prompt (filled with
// the initial values) and OK / Cancel. Returns true on OK, with `values` holding the texts as
// typed; on Cancel `values` is left as given.
//
// Tests queue the answer of the next query instead of typing it: while an answer is queued the
// dialog is not shown, the question is recorded and the answer is returned at once.
//
// With a preview, a read-only, selectable text under the fields shows what the answer will do:
// the preview of the texts as they stand, refreshed as the user types.
using TInputQueryPreview = std::function<QString(const QStringList &values)>;
bool InputQuery(QWidget *parent, const QString &caption, const QStringList &prompts,
                QStringList &values, const TInputQueryPreview &preview = {});

// The password query: a modal dialog with a caption, a text that says why it asks, one masked
// field and OK / Cancel. Returns true on OK with `password` as typed. Tests answer it from the
// same queue as the input query; the record holds the prompt and, as its preview, the text why.
bool PasswordQuery(QWidget *parent, const QString &caption, const QString &why,
                   const QString &prompt, QString &password);

struct TInputQueryRecord {
    QString caption;
    QStringList prompts;
    QStringList initialValues;
    QString
        preview; // what the dialog showed for the queued answer's texts (empty without a preview)
};

void QueueInputQueryAnswerForTesting(bool ok, const QStringList &values);
// The questions answered from the queue, oldest first; taking them clears the record.
QList<TInputQueryRecord> TakeInputQueriesForTesting();
