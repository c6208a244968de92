#pragma once

#include <QRgb>
#include <QString>

// What one row of the task list shows: the named objects' contents and the row's style.
struct TTaskRow {
    int Tag = 0;       // task index + 1 at the last rebuild; 0 means no task
    qint64 TaskID = 0; // the task's InternalID; 0 means no task
    int ImageIndex = 0;
    QString Title;
    QString DueDate;
    QString StartDate;
    QString Recurring;
    QRgb Colour = 0xFF808080; // of Title, DueDate and StartDate
    bool Bold = false;        // Title, DueDate, StartDate
    bool Italic = false;      // Title, DueDate (StartDate is always italic)
    bool StrikeOut = false;   // Title, DueDate, StartDate
    // "not synchronised: ..." while the last calendar sync left the task out of step (SyncMarks):
    // a marker on the square, the text as the row's tooltip. Empty: none.
    QString SyncMark;
};

// Row text colours besides the normal one.
constexpr QRgb kOverdueColour = 0xFFFF4500;
constexpr QRgb kDimmedColour = 0xFFA9A9A9;
constexpr QRgb kFallbackTextColour = 0xFF808080;
