#pragma once

#include <QObject>
#include <QString>

class TSyncCoordinator;
class TTaskDocument;
class TTaskWriter;

// Brings into the list what another program (an editor, a script, a file sync, a second running
// copy) wrote into "tasks.tsv", when the writer finds it before a write (TTaskWriter watches while
// this object lives). The outside version is backed up first; then:
// - a file byte for byte one of the backups (a restore) replaces what was last written, nothing
//   asked: tasks deleted here since come back, and what was changed here since stays;
// - a file that does not read as a task file is left in its backup and the list written again;
// - any other is merged against the list last read or written (the coordinator's merge and its
//   bulk-deletion question): a task changed there takes its fields, a task missing there was
//   deleted there, a line without an identity is a new task (a line identical to a task missing
//   there keeps that task's identity).
// The list changes in one undo step and the history stays. A merge that brings nothing new writes
// nothing when the file already holds the list's tasks, so two running copies settle.
//
// Lives on the user-interface thread.
class TOutsideEdits final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TOutsideEdits)

public:
    enum class TOutcome {
        Merged,       // the list took changes from the file
        NothingNew,   // the file held nothing the list lacks
        Restored,     // the file was a backup: it replaced what was last written
        NotATaskFile, // kept in its backup; the list written again
        Deferred,     // the bulk-deletion question was left open: asked again at the next write
    };

    TOutsideEdits(TTaskDocument &document, TTaskWriter &writer, TSyncCoordinator &coordinator,
                  QObject *parent = nullptr);
    ~TOutsideEdits() override;

    // An outside change is being brought in (a question may be open).
    bool Busy() const { return m_busy; }

    // Whether bytes read as a task file: CheckTaskFile's file (also without its last line break,
    // as some editors save), or one that starts with a header naming a date form this program
    // reads, whatever lines were edited below it. Never one with a NUL byte.
    static bool ReadsAsTaskFile(const QByteArray &bytes);

signals:
    // An outside change was dealt with: the notice for the user (empty: none) and the backup
    // that holds the outside version (empty when none could be made).
    void Handled(TOutsideEdits::TOutcome outcome, const QString &notice, const QString &backup);

private:
    void OnOutsideChange(bool now);
    void Finish(TOutcome outcome, const QString &notice, const QString &backup);

    TTaskDocument &m_document;
    TTaskWriter &m_writer;
    TSyncCoordinator &m_coordinator;
    bool m_busy = false;
};
