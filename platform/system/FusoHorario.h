#pragma once
// The local time zone read once for the whole process. With TZ unset the C
// library looks at /etc/localtime again at every local-time conversion (a
// file status call for each QDateTime in local time, thousands of them in a
// restore); naming that same file in TZ keeps the zone and has it read once.
// To be called at the very start of main, before any thread exists.
namespace vek::sys {

void leFusoHorarioUmaVez();

} // namespace vek::sys
