/*
 * Encodes the list into a new temporary file and gives its path; a failed step or a caught
 * exception goes through one lambda, which logs the reason, passes it on and gives the empty path.
 */
#include "model/EmergencyCopy.h"

#include "dates/Clock.h"
#include "model/TaskFileHelper.h"
#include "system/LogHelper.h"

#include <QDir>
#include <QTemporaryFile>

#include <exception>

QString WriteEmergencyCopy(const TTaskList &list, QString *error)
{
    const auto fail = [error](const QString &reason) {
        WriteLog(QStringLiteral("ERROR writing the emergency copy of the list: ") + reason,
                 etError);
        if (error)
            *error = reason;
        return QString();
    };
    try {
        const QString stamp = Now().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
        QTemporaryFile file(QDir::temp().filePath(QStringLiteral("tidora-tasks-") + stamp
                                                  + QStringLiteral("-XXXXXX.tsv")));
        // Otherwise the destructor of `file` would delete the copy on return.
        file.setAutoRemove(false);
        if (!file.open()) // created for its owner only
            return fail(file.errorString());
        const QByteArray bytes = EncodeTaskLines(list);
        // Buffered bytes may fail only at flush(), so both calls are checked; the reason is read
        // before remove() can reset it.
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            const QString reason = file.errorString();
            file.remove();
            return fail(reason);
        }
        file.close();
        WriteLog(QStringLiteral("The list was written to ") + file.fileName(), etInfo);
        return file.fileName();
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
}
