#pragma once

#include <QWidget>

// The main window.
class TForm1 final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void SaveState();
    bool FStateSaved = false;
};
