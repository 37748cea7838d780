#include "Encerramento.h"
#include "core/VEKDatamodulePrincipal.h"
#include "log/Log.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>

namespace vek::troca {

namespace {
std::function<void()> g_encerra;
} // namespace

void DefineEncerramentoPrograma(std::function<void()> encerra) { g_encerra = std::move(encerra); }

void encerraPrograma()
{
    if (g_encerra) {
        g_encerra();
        return;
    }
    log::info(QStringLiteral("Programa finalizado para utilização das novas sequências."));
    if (TdmPrincipal *dm = dmPrincipal()) {
        try {
            dm->DesconectaBanco();
        } catch (const std::exception &e) {
            VEK_LOG_ERRO("{0C7D6A2E-41B9-4E8F-A35D-9B2E6F1C8D70}", e);
        }
    }
    // At once: the windows and modules still on the stack must not run
    // their closing steps against a program that is going away.
    std::_Exit(0);
}

void esperaComEventos(int ms)
{
    if (ms <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec();
}

} // namespace vek::troca
