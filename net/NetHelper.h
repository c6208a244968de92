#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The wizard table's download address: "https://" + the build's wizard host + "/wizard.csv".
QString WizardDownloadUrl();
// Points the download elsewhere (a local server in tests); an empty text restores the default.
void SetWizardDownloadUrlForTesting(const QString &url);

// One plain GET with bounded connect and total time-outs. On any failure (no connection, unknown
// name, time-out, non-2xx status, a body over 1 MiB) logs at level Error "HTTP download error: "
// and the reason, and returns nothing.
std::optional<QByteArray> HttpDownload(const QString &url);

// Downloads the wizard table over HTTPS (certificates verified; any other address is refused) and
// stores the bytes as received in the wizard file, only when they read as a wizard table
// (ReadsAsWizardTable); the source is logged. False when the download, the check or the writing
// failed (logged).
bool DownloadWizardFile();

// At start-up: nothing when the wizard file exists; otherwise downloads it, falling back to the
// built-in table. Never throws: a file that cannot be written is logged and start-up goes on.
void EnsureWizardFile();
