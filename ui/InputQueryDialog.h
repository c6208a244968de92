#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The input query: a modal dialog with a caption, one labelled text field per prompt (filled with
// the initial values) and OK / Cancel. Returns true on OK, with `values` holding the texts as
// typed; on Cancel `values` is left as given.
//
// Tests queue the answer of the next query instead of typing it: while an answer is queued the
// dialog is not shown, the question is recorded and the answer is returned at once.
bool InputQuery(QWidget *parent, const QString &caption, const QStringList &prompts, QStringList &values);

struct TInputQueryRecord {
    QString caption;
    QStringList prompts;
    QStringList initialValues;
};

void QueueInputQueryAnswerForTesting(bool ok, const QStringList &values);
// The questions answered from the queue, oldest first; taking them clears the record.
QList<TInputQueryRecord> TakeInputQueriesForTesting();
