/*
 * Decides what the main window does around start and exit: first configuration, backup offer,
 * compaction, and the yes/no questions of the menu rules. Settings come from the INI through
 * valorIni or from the parameters module, and the current emitter and user from the main data
 * module. Questions about emitters, invoices and numbers go through g_consultas, shared by the
 * whole process, so DefineConsultasPrincipal has to run before their answers mean anything.
 */
#include "VEKPrincipalRN.h"
#include "ExigeModulo.h"
#include "Relogio.h"
#include "VEKBackupRestoreRN.h"
#include "VEKDatamodulePrincipal.h"
#include "VEKLibDB.h"
#include "VEKdmParamentros.h"
#include "VEKdmUsuarios.h"
#include "log/Log.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/PastaPrograma.h"
#include "platform/system/Rede.h"

#include <QDir>
#include <stdexcept>

using namespace vek;

namespace {
// Starts with empty functions. Calling an empty std::function throws, so each use below tests it
// first.
ConsultasPrincipal g_consultas;

QString valorIni(const QString &chave)
{
    return GetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoParametros, chave);
}

// A folder as the settings keep it, without the trailing separator.
QString semSeparadorFinal(QString pasta)
{
    // The size test keeps a lone "/" intact, while "D:\Copias\\" loses both separators and becomes
    // "D:\Copias".
    while (pasta.size() > 1 && (pasta.endsWith(QLatin1Char('\\')) || pasta.endsWith(QLatin1Char('/'))))
        pasta.chop(1);
    return pasta;
}

// The boolean reading of an INI value, true when it is not a boolean.
bool lidoComoVerdadeiro(const QString &valor)
{
    const QString v = valor.trimmed();
    if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    // toLongLong also fails on empty text, so "" and "abc" read as true, as does "5"; "0" reads as
    // false.
    bool numero = false;
    const qlonglong n = v.toLongLong(&numero);
    return !numero || n != 0;
}
} // namespace

// Replaces the whole set, so a field left empty in a later call drops the function installed
// before.
void DefineConsultasPrincipal(ConsultasPrincipal consultas) { g_consultas = std::move(consultas); }

TPrincipalRN::TPrincipalRN(TdmPrincipal *dm) : m_dm(dm) {}

// Resolved at each call and not in the constructor, so the object may be created before the data
// module exists.
TdmPrincipal &TPrincipalRN::dm() const { return exigeModulo(m_dm ? m_dm : dmPrincipal(), "dmPrincipal"); }

bool TPrincipalRN::VerificaPrimeiraConfiguracao()
{
    if (!PrimeiraConfiguracaoPendente())
        return false;
    TdmParamentros &parametros = exigeModulo(dmParamentros(), "dmParamentros");
    std::unique_ptr<TParametros> p = parametros.CarregaParametros();
    // Takes a getter and its matching setter, and changes only the object in memory. Blanks count
    // as empty, so a setting of "  " gets the default too.
    auto padrao = [&](QString (TParametros::*leitura)() const, void (TParametros::*escrita)(const QString &),
                      const QString &valor) {
        if ((p.get()->*leitura)().trimmed().isEmpty())
            (p.get()->*escrita)(valor);
    };
    padrao(&TParametros::IntervaloBackup, &TParametros::SetIntervaloBackup, QStringLiteral("0"));
    padrao(&TParametros::QuandoRealizarBackup, &TParametros::SetQuandoRealizarBackup, QStringLiteral("0"));
    padrao(&TParametros::DiretorioBackup, &TParametros::SetDiretorioBackup,
           QDir::toNativeSeparators(sys::caminhoNaPasta(QStringLiteral("Backup"))));
    padrao(&TParametros::RealizarBackupAutomatico, &TParametros::SetRealizarBackupAutomatico, QStringLiteral("0"));
    padrao(&TParametros::CaminhoBanco, &TParametros::SetCaminhoBanco,
           QDir::toNativeSeparators(sys::caminhoNaPasta(QStringLiteral("Dados/VEKOFFLINE.GDB"))));
    padrao(&TParametros::Porta, &TParametros::SetPorta, QStringLiteral("3050"));
    padrao(&TParametros::IpServidor, &TParametros::SetIpServidor, sys::ipMaquina());
    padrao(&TParametros::SolicitarLoginLocal, &TParametros::SetSolicitarLoginLocal, QStringLiteral("0"));
    // The flag travels in the same object as the defaults and is saved with them by one
    // GravaParametros call. A false result is turned into an exception, so returning true means
    // the save was reported as done.
    p->SetPrimeiraConfiguracao(QStringLiteral("False"));
    if (!parametros.GravaParametros(*p))
        throw std::runtime_error("Falha ao gravar a configuração inicial.");
    return true;
}

bool TPrincipalRN::PrimeiraConfiguracaoPendente()
{
    return lidoComoVerdadeiro(valorIni(ChaveIni::PrimeiraConfiguracao));
}

bool TPrincipalRN::EhServidor() { return sys::ehEstaMaquina(valorIni(ChaveIni::IpServidor)); }

// The setting is a choice number and not a count of days: "2" gives 7, while "7" gives nullopt.
// Empty text is not a number either and throws.
std::optional<int> TPrincipalRN::DiasIntervaloBackup(const QString &intervalo)
{
    bool ok = false;
    const int valor = intervalo.trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument(("'" + intervalo + "' is not a valid integer value").toStdString());
    switch (valor) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 7;
    case 3: return 15;
    case 4: return 30;
    default: return std::nullopt;
    }
}

QDate TPrincipalRN::DataUltimoBackup(const QString &ultimoBackup, const QDate &hoje)
{
    // Only the first ten characters are parsed, so "05/03/2024 14:30:00" reads as 5 March 2024.
    // The fallback of 12 months back exceeds the longest interval, 30 days, so a missing date
    // makes a scheduled backup due.
    const QDate data = QDate::fromString(ultimoBackup.trimmed().left(10), QStringLiteral("dd/MM/yyyy"));
    return data.isValid() ? data : hoje.addMonths(-12);
}

bool TPrincipalRN::BackupVencido(const QString &intervalo, const QString &ultimoBackup, const QDate &hoje)
{
    const std::optional<int> dias = DiasIntervaloBackup(intervalo);
    if (!dias)
        return false;
    // Zero is settled before the date is looked at. For the others, choice "2" with a last backup
    // on 01/03/2024 is due on 08/03/2024 (7 >= 7) but not on 07/03/2024 (6). A last date in the
    // future gives a negative count and is not due.
    if (*dias == 0)
        return true;
    return DataUltimoBackup(ultimoBackup, hoje).daysTo(hoje) >= *dias;
}

bool TPrincipalRN::AgendaBackup(const EscolhePasta &escolhePasta, const ExecutaBackup &executaBackup)
{
    if (!EhServidor() || !dmParamentros())
        return false;
    if (!BackupVencido(dmParamentros()->RetornaParametro(QStringLiteral("IntervaloBackup")),
                       dmParamentros()->RetornaParametro(QStringLiteral("UltimoBackup")), hoje()))
        return false;

    auto executa = [&](const QString &pasta) {
        if (executaBackup)
            executaBackup(pasta);
        else
            TBackupRestoreRN().RealizaBackup(pasta);
    };
    switch (dialogs::MessageDlg(
        QStringLiteral("Deseja realizar o backup no caminho padrão estabelecido pelo Administrador?"),
        dialogs::Tipo::Confirmacao, dialogs::Sim | dialogs::Nao | dialogs::Fechar)) {
    case dialogs::Sim:
        executa(semSeparadorFinal(valorIni(ChaveIni::DiretorioBackup)));
        break;
    case dialogs::Nao: {
        const QString pasta =
            escolhePasta ? escolhePasta(QStringLiteral("SELECIONE O DIRETÓRIO PARA BACKUP.")) : QString();
        // With no chooser installed the folder is empty too, and is handled like a cancelled
        // choice: no backup is run.
        if (!pasta.trimmed().isEmpty())
            executa(semSeparadorFinal(pasta));
        break;
    }
    default:
        break;
    }
    return true;
}

void TPrincipalRN::CompactaBase()
{
    // The try covers the server test and dm() as well, so a missing data module or a failed query
    // is logged and does not stop the caller. Connections are checked first because compaction
    // needs the database to itself.
    try {
        if (!EhServidor())
            return;
        if (dm().ExistemOutrasConexoes())
            return;
        TBackupRestoreRN().CompactaBase(
            GetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoCaminhoBanco, ChaveIni::Database));
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{15C463D3-E978-41C2-993D-4593EEB317D3}", e);
    }
}

bool TPrincipalRN::HaEmitenteSelecionado()
{
    const QString atual = dm().CodEmitenteAtual();
    // The emitter query runs only when a code is set. The placeholder code must be excluded on its
    // own, since it is not empty text.
    return !atual.trimmed().isEmpty() && ExistemEmitentes() && atual != kEmitenteInexistente;
}

bool TPrincipalRN::ExistemEmitentes() { return g_consultas.existemEmitentes && g_consultas.existemEmitentes(); }

bool TPrincipalRN::ExistemNotasPendentes(int modo)
{
    return g_consultas.existemNotasPendentes && g_consultas.existemNotasPendentes(modo);
}

void TPrincipalRN::IntegridadeBase()
{
    if (g_consultas.integridadeBase)
        g_consultas.integridadeBase();
}

QString TPrincipalRN::RetornaNomeEmitente()
{
    return g_consultas.nomeEmitente ? g_consultas.nomeEmitente(dm().CodEmitenteAtual()) : QString();
}

QString TPrincipalRN::RetornaQtdeNumerosDisponiveis() { return dm().RetornaQtdeNumerosDisponiveis(dm().CodEmitenteAtual()); }

bool TPrincipalRN::PrimeiroBackupPendente()
{
    // Only the exact text "1" counts, with no trimming; without the parameters module the answer
    // is false.
    return dmParamentros() && dmParamentros()->RetornaParametro(QStringLiteral("PrimeiroBackup")) == QLatin1String("1");
}

bool TPrincipalRN::ExisteNumeroLivre() { return g_consultas.existeNumeroLivre && g_consultas.existeNumeroLivre(); }

QString TPrincipalRN::RetornaNomeUsuario()
{
    return dmUsuarios() ? dmUsuarios()->RetornaNomeUsuario(dm().CodUsuarioLogado()) : QString();
}
