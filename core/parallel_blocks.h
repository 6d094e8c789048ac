// Independent blocks of one step's work (the output blocks of a filter) run
// side by side on the processor's cores. The calling thread runs blocks too
// and returns when every block has run, so a step stays one call on the
// engine thread: nothing of it is left running when it returns, and a Stop
// is seen after the step exactly as before. The workers are made on first use,
// one fewer than the processors the process may run on (none when it is
// pinned to one), and sleep on a condition while there is nothing to do.
// Blocks are taken in order from any number of callers; a block that runs
// blocks of its own (nested) takes part in them itself, so nothing waits on a
// worker that waits.
#pragma once

#include <functional>

namespace lv_parallel {

// Runs block(i) for i = 0 .. count-1, each exactly once, on this thread and
// the workers. An exception thrown by a block is passed on here once all
// blocks have ended (the first one thrown; the other blocks still run).
void RunBlocks(int count, const std::function<void(int)>& block);

// Threads that run blocks: the workers and the caller.
int BlockThreads();

// The number of blocks of at least minSize items each (and at most a few per
// thread) that split total items.
int SplitCount(long long total, long long minSize);

}  // namespace lv_parallel
