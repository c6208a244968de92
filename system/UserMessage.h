#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Core code shows a plain message box through this hook; the window installs the presenter.
// Without one, messages are dropped (the caller logs its own line anyway).
using TUserMessagePresenter = std::function<void(const QString &)>;

// An empty function removes the presenter.
void SetUserMessagePresenter(TUserMessagePresenter presenter);

// Shows the text through the presenter, if any. Call it on the UI thread.
void ShowUserMessage(const QString &text);

// While one lives, messages shown on this thread are held back instead of shown, so that no box
// appears (and waits for the user) in the middle of an operation. Take gives them, in order; the
// caller shows them once the operation is over, or drops them. Holds do not nest: an inner one
// takes over until it ends.
class TUserMessageHold
{
public:
    TUserMessageHold();
    ~TUserMessageHold();
    TUserMessageHold(const TUserMessageHold &) = delete;
    TUserMessageHold &operator=(const TUserMessageHold &) = delete;

    QStringList Take();

private:
    friend void ShowUserMessage(const QString &text);
    TUserMessageHold *m_outer;
    QStringList m_texts;
};
