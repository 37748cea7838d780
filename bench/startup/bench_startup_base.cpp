// Baseline of the start-up benchmark: the least a windowed program on this
// database does (engine configuration, the program's attachment, one window
// shown).
#include "core/SenhaBanco.h"
#include "platform/db/AmbienteFirebird.h"
#include "platform/db/Conexao.h"
#include "platform/system/MarcasTempo.h"
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char **argv)
{
    vek::sys::marcaTempo("b_main");
    QApplication app(argc, argv);
    vek::sys::marcaTempo("b_qapp");
    const QString pasta = qEnvironmentVariable("VEKOFFLINE_HOME");
    vek::db::configuraFirebird(pasta);
    vek::sys::marcaTempo("b_conf");
    // The program's attach: as the administrator, with the password setting.
    auto c = vek::db::Conexao::abre(credenciaisAdministrador(pasta + "/Dados/VEKOFFLINE.GDB"));
    vek::sys::marcaTempo("b_conexao");
    QMainWindow w;
    w.setWindowTitle("base");
    w.resize(1024, 700);
    w.show();
    // Marked as the program marks its first window: once the loop runs.
    QTimer::singleShot(0, &app, [] { vek::sys::marcaTempo("janela_exibida"); });
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
