#pragma once
// What the exchange flows need of the program around them: ending the
// program at once after a successful reception (the transaction already
// committed, the main window's exit steps skipped), and the short pauses
// between steps, during which the windows keep painting.
#include <functional>

namespace vek::troca {

// Closes the database and ends the process with exit code 0, unless a test
// installed another step (DefineEncerramentoPrograma).
void encerraPrograma();
// Null restores the real end.
void DefineEncerramentoPrograma(std::function<void()> encerra);

// Waits `ms` milliseconds while pending events run.
void esperaComEventos(int ms);

} // namespace vek::troca
