#pragma once

#include <QString>
#include <functional>

// Core code shows a plain message box through this hook; the window installs the presenter.
// Without one, messages are dropped (the caller logs its own line anyway).
using TUserMessagePresenter = std::function<void(const QString &)>;

// An empty function removes the presenter.
void SetUserMessagePresenter(TUserMessagePresenter presenter);

// Shows the text through the presenter, if any. Call it on the UI thread.
void ShowUserMessage(const QString &text);
