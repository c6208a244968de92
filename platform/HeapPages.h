#pragma once

// Asks, once and first thing in main, for the heap that holds the task list to be backed by large
// pages where the system offers them: a list of 100,000 tasks touches some 60 MB, and on a
// virtual machine each first touch of a small page costs as much as reading a dozen tasks. Also
// keeps freed memory for reuse rather than handing it back and touching it afresh. Does nothing
// where the C library or the kernel lack the means.
void PrepareHeapForLargeLists();
