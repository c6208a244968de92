/*
 * Routes each message to the innermost living hold, or else to the installed presenter. Neither
 * the hold pointer nor the presenter is locked.
 */
#include "system/UserMessage.h"

#include <utility>

namespace {
TUserMessagePresenter &Presenter()
{
    static TUserMessagePresenter presenter;
    return presenter;
}

TUserMessageHold *g_hold = nullptr;
} // namespace

void SetUserMessagePresenter(TUserMessagePresenter presenter)
{
    Presenter() = std::move(presenter);
}

void ShowUserMessage(const QString &text)
{
    if (g_hold) {
        g_hold->m_texts << text;
        return;
    }
    // Copied first: a presenter may replace itself while it runs.
    const TUserMessagePresenter presenter = Presenter();
    if (presenter)
        presenter(text);
}

TUserMessageHold::TUserMessageHold() : m_outer(g_hold)
{
    g_hold = this;
}

TUserMessageHold::~TUserMessageHold()
{
    // Holds must end in reverse order of creation, or this would restore a dead one. Texts not
    // taken vanish here.
    g_hold = m_outer;
}

QStringList TUserMessageHold::Take()
{
    return std::exchange(m_texts, QStringList());
}
