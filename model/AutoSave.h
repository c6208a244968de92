#pragma once

#include <QObject>
#include <QTimer>

class TTaskDocument;
class TTaskWriter;

// Saves the document after every change: the first change not yet saved starts a single-shot
// timer (DelayMs, at most a second) that later changes do not restart, and when it fires the list
// as it stands goes to the writer. A burst of changes is written once or twice, never starved.
// After a failed write (any write of the writer) the list is written again every RetryMs until
// one succeeds.
class TAutoSave final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAutoSave)

public:
    static constexpr int DelayMs = 500;
    static constexpr int RetryMs = 5000;

    TAutoSave(TTaskDocument &document, TTaskWriter &writer, QObject *parent = nullptr);

    // A change waits for its write.
    bool Pending() const { return m_delay.isActive(); }
    bool Retrying() const { return m_retry.isActive(); }
    void SetRetryMsForTesting(int ms) { m_retry.setInterval(ms); }

private:
    void OnChanged();
    void OnWritten(bool ok);
    void Write();

    TTaskDocument &m_document;
    TTaskWriter &m_writer;
    QTimer m_delay;
    QTimer m_retry;
};
