#include "model/AutoSave.h"

#include "model/TaskDocument.h"
#include "model/TaskWriter.h"

TAutoSave::TAutoSave(TTaskDocument &document, TTaskWriter &writer, QObject *parent)
    : QObject(parent), m_document(document), m_writer(writer)
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(DelayMs);
    m_retry.setSingleShot(true);
    m_retry.setInterval(RetryMs);
    connect(&m_delay, &QTimer::timeout, this, &TAutoSave::Write);
    connect(&m_retry, &QTimer::timeout, this, &TAutoSave::Write);
    connect(&m_document, &TTaskDocument::Changed, this, &TAutoSave::OnChanged);
    connect(&m_writer, &TTaskWriter::Written, this, &TAutoSave::OnWritten);
}

void TAutoSave::OnChanged()
{
    if (!m_delay.isActive())
        m_delay.start();
}

void TAutoSave::OnWritten(bool ok)
{
    if (ok)
        m_retry.stop();
    else if (!m_retry.isActive())
        m_retry.start();
}

void TAutoSave::Write()
{
    m_retry.stop();
    m_writer.Save(m_document.Tasks());
}
