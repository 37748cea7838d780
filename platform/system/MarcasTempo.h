#pragma once
// Moments of the program's start for the start-up benchmark: when the
// variable VEK_BENCH_MARCAS names a file, each mark appends a line
// "<name> <nanoseconds of the monotonic clock>" to it; otherwise nothing
// happens. The benchmark reads the same clock, so the times of several
// processes compare.
namespace vek::sys {

void marcaTempo(const char *nome);

} // namespace vek::sys
