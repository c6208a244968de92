#pragma once

#include "net/NetSync.h"

// The window's side of an FTP run, without a wait animation or questions of its own.
class TQuietView final : public INetSyncView
{
public:
    void ShowWaitAnimation() override {}
    void HideWaitAnimation() override {}
};
