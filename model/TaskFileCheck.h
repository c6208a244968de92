#pragma once

#include <QByteArray>
#include <QString>

// Whether bytes are a task file this program could have written, before anything reads them as
// tasks: a file fetched from a server may be another program's file, an error page, half a file
// or the list in another encoding, and each of those would otherwise load as a few odd tasks or
// none.

constexpr qsizetype kMaxTaskFileBytes = 16 * 1024 * 1024;

struct TTaskFileCheck {
    bool Ok = false;
    // Why the bytes are refused, in plain words for the log ("not UTF-8", "line 3 is not a task
    // line"); empty when Ok.
    QString Reason;
    // The first line when it is a header ("#tidora ..."), without its line break; else empty.
    QString Header;
};

// The bytes pass when they are at most kMaxTaskFileBytes, UTF-8 (a byte-order mark allowed), free
// of NUL bytes, empty or ending with a line break (LF, CR LF or CR), and every line that is not
// empty is one the reader keeps as a task: three or more fields, the first a whole number (a minus
// sign allowed), title and due date not empty. Fields after the fifth are allowed. A first line
// beginning "#tidora " is a header, not a task, and must name a date form this program reads
// ("dates=dd/MM/yyyy", see TaskFileHelper); a file holding only the header is an empty list.
TTaskFileCheck CheckTaskFile(const QByteArray &bytes);
