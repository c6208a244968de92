#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The wizard table's download address: "http://" + the build's wizard host + "/wizard.csv".
QString WizardDownloadUrl();
// Points the download elsewhere (a local server in tests); an empty text restores the default.
void SetWizardDownloadUrlForTesting(const QString &url);

// One plain GET with bounded connect and total time-outs. On any failure (no connection, unknown
// name, time-out, non-2xx status, a body over 1 MiB) logs at level Error "HTTP download error: "
// and the reason, and returns nothing.
std::optional<QByteArray> HttpDownload(const QString &url);

// Downloads the wizard table and stores the bytes as received in the wizard file. False when the
// download or the writing failed.
bool DownloadWizardFile();

// At start-up: nothing when the wizard file exists; otherwise downloads it, falling back to the
// built-in table. Never throws: a file that cannot be written is logged and start-up goes on.
void EnsureWizardFile();
