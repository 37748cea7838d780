#pragma once
// A developer run skips the restart marker and, later, logs in automatically.
// Being traced is not enough: anyone may run their own process under gdb or
// strace, so a developer run also needs a build made with VEK_DEVELOPER_BUILD.
// Release builds never have one.
#include <QString>

namespace vek::sys {

// Developer build and a tracer attached to this process.
bool execucaoDesenvolvedor();

// Whether this build was made with VEK_DEVELOPER_BUILD.
bool compilacaoDesenvolvedor();
// Whether a tracer (debugger, strace) is attached to this process.
bool sobDepurador();
// The TracerPid field of a /proc/<pid>/status text; 0 when absent or unreadable.
qint64 tracerPid(const QString &status);

} // namespace vek::sys
