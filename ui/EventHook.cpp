/*
 * Lets a plain function act as a Qt event filter, without a class for each use.
 */
#include "ui/EventHook.h"

namespace {

class TEventHook final : public QObject
{
public:
    TEventHook(QObject *target, TEventHookFn fn, QObject *owner)
        : QObject(owner), m_fn(std::move(fn))
    {
        target->installEventFilter(this);
    }

protected:
    // The function must not be empty: calling an empty std::function throws
    // std::bad_function_call.
    bool eventFilter(QObject *watched, QEvent *event) override { return m_fn(watched, event); }

private:
    TEventHookFn m_fn;
};

} // namespace

void InstallEventHook(QObject *target, TEventHookFn fn, QObject *owner)
{
    new TEventHook(target, std::move(fn), owner ? owner : target); // owned by its owner
}
