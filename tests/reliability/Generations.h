#pragma once

#include <QByteArray>

class TTaskList;

// Task lists that can be told apart on disk: list G holds tasks titled "gen G ...", a number of
// them that changes from one generation to the next, so a file cut anywhere or mixed from two
// saves matches no generation at all.

TTaskList GenerationList(int generation);

// The exact bytes a save of GenerationList(generation) writes.
QByteArray GenerationBytes(int generation);

// The generation whose bytes these are, or -1 when they are none of them (empty, cut, mixed).
int MatchGeneration(const QByteArray &bytes);
