#include "app/Inicializacao.h"
#include "platform/system/FusoHorario.h"
#include "platform/system/SinaisEncerramento.h"
#include "platform/system/MarcasTempo.h"
#include <QApplication>

int main(int argc, char **argv)
{
    // From the first instant a stop signal is a request the program honours
    // at a safe point, never a cut in the middle.
    vek::sys::marcaTempo("p_main");
    vek::sys::atendeSinaisEncerramento();
    vek::sys::leFusoHorarioUmaVez();
    QApplication app(argc, argv);
    vek::sys::marcaTempo("p_qapp");
    return executaPrograma(app);
}
