#pragma once

#include <QDate>
#include <QDateTime>
#include <functional>

// The program's one source of "now". Tests pin it with SetClockForTesting.
QDateTime Now();
QDate Today();

// An empty function restores the system clock.
void SetClockForTesting(std::function<QDateTime()> clock);
