/*
 * Installs the module's log component for the rest of the program, uninstalls it on destruction if
 * it is still the current one, and hands out the connection only while it is open.
 */
#include "URXFWdm.h"
#include "log/Log.h"
#include "platform/dialogs/Dialogos.h"

TDM::TDM() : m_configApp(TConfigApp::criaPrincipal()) {}

TDM::~TDM()
{
    if (vek::log::atual() == m_configApp.get())
        vek::log::instala(nullptr);
}

void TDM::CriacaoBase()
{
    vek::log::instala(m_configApp.get());
    m_configApp->SetGeraLog(true);
    vek::dialogs::defineTituloAplicacao(m_configApp->SiglaSistema());
}

vek::db::Conexao &TDM::MainConnection()
{
    if (!Conectado())
        throw vek::db::Erro(QStringLiteral("Não há conexão com o banco de dados"));
    return *m_conexao;
}
