#pragma once

#include <QObject>

#include <functional>

class QEvent;

// Routes the events of one object to a function before the object sees them; the function returns
// true to stop an event there. The hook is a child of `owner` (the target itself when none) and
// ends with it.
using TEventHookFn = std::function<bool(QObject *watched, QEvent *event)>;
void InstallEventHook(QObject *target, TEventHookFn fn, QObject *owner = nullptr);
