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
