#pragma once

#include <QDate>
#include <QImage>
#include <QString>

#include <functional>

class QWidget;

// The pinned day every picture is taken on (a Tuesday).
inline const QDate kSampleToday(2026, 3, 10);

// Makes this process an Italian ("it") or English ("en", United States) session, as a user's
// system would: interface language and date form both follow it. Call before the application
// object exists.
void EnterSampleLocale(const QString &lang);

// Pins the clock and writes the sample data folder: a lawyer's task list in the language, the
// wizard table, settings with a calendar server synced this morning. The home folder must be a
// throw-away one.
void WriteSampleData(bool italian);

// Processes events for up to ms milliseconds, or until `until` says the window has settled.
void Settle(int ms, const std::function<bool()> &until = {});

// The window with a dialog of it painted where it stands, whole: a dialog wider or taller than
// the window widens the picture (the margin stays transparent) instead of being cut off.
QImage WindowWithDialog(QWidget &window, QWidget &dialog);
