#include "system/UserMessage.h"

namespace {
TUserMessagePresenter &Presenter()
{
    static TUserMessagePresenter presenter;
    return presenter;
}
} // namespace

void SetUserMessagePresenter(TUserMessagePresenter presenter)
{
    Presenter() = std::move(presenter);
}

void ShowUserMessage(const QString &text)
{
    // Copied first: a presenter may replace itself while it runs.
    const TUserMessagePresenter presenter = Presenter();
    if (presenter)
        presenter(text);
}
