#include "ui/MainWindow.h"

#include "system/LogHelper.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tidora..."));
    resize(392, 512);
    auto *layout = new QVBoxLayout(this);
    auto *memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("MemoLog"));
    memo->setReadOnly(true);
    layout->addWidget(memo);
    SetLogMemoSink(this, [memo](const QString &msg) { memo->appendPlainText(msg); });
    FormCreate();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TForm1::SaveState);
}

TForm1::~TForm1()
{
    SetLogMemoSink(nullptr, {});
}

void TForm1::FormCreate()
{
    StartLogging();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    SaveState();
    event->accept();
}

void TForm1::SaveState()
{
    if (FStateSaved)
        return;
    FStateSaved = true;
}
