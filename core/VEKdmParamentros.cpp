/*
 * Moves the settings between three places: the INI file, the PARAMETROS table and a TParametros
 * object. Loading takes some values from INI keys and the rest from the rows, matched to setters
 * by the name in CAMPO. Saving writes the INI first, then the rows in one transaction that ends by
 * recomputing the digest kept in the URXCRC row. The digest has to be refreshed after a change to
 * the rows, or the validation that recomputes and compares it fails. Database access goes through
 * the process-wide main module, which must exist by then.
 */
#include "VEKdmParamentros.h"
#include "UnidadeTrabalho.h"
#include "Relogio.h"
#include "VEKDatamodulePrincipal.h"
#include "VEKLibDB.h"
#include "VEKUtils.h"
#include "log/Log.h"
#include "platform/system/Rede.h"
#include "platform/text/FormatoBr.h"
#include <stdexcept>

namespace {
TdmParamentros *g_dmParamentros = nullptr;
const QString kUrxcrc = QStringLiteral("URXCRC");
} // namespace

TdmParamentros *dmParamentros() { return g_dmParamentros; }
void defineDmParamentros(TdmParamentros *dm) { g_dmParamentros = dm; }

// Maps a CAMPO name to the TParametros setter that takes its VALOR. The match is exact, including
// case, and an unlisted name gives nullptr, which the loader takes as a row to skip. A setting
// added as a row must be listed here too, or loading leaves the object's default in place.
void (TParametros::*TParametros::setterDaLinha(const QString &campo) const)(const QString &)
{
    static const QList<std::pair<QString, void (TParametros::*)(const QString &)>> linhas = {
        {QStringLiteral("IntervaloBackup"), &TParametros::SetIntervaloBackup},
        {QStringLiteral("Versao"), &TParametros::SetVersao},
        {QStringLiteral("QuandoRealizarBackup"), &TParametros::SetQuandoRealizarBackup},
        {QStringLiteral("RealizarBackupAutomatico"), &TParametros::SetRealizarBackupAutomatico},
        {QStringLiteral("SolicitarLoginLocal"), &TParametros::SetSolicitarLoginLocal},
        {QStringLiteral("VersaoSistemaNoOnline"), &TParametros::SetVersaoSistemaNoOnline},
        {QStringLiteral("URXCRC"), &TParametros::SetURXCRC},
        {QStringLiteral("PrimeiroBackup"), &TParametros::SetPrimeiroBackup},
    };
    for (const auto &[nome, setter] : linhas)
        if (nome == campo)
            return setter;
    return nullptr;
}

// Looked up on each call, so this object can be created before the main module. Until that exists
// the call throws, and the methods without a try block pass the exception on.
TdmPrincipal &TdmParamentros::dm() const
{
    TdmPrincipal *p = dmPrincipal();
    if (!p)
        throw std::logic_error("dmPrincipal ainda não existe");
    return *p;
}

std::unique_ptr<TParametros> TdmParamentros::CarregaParametros()
{
    auto p = std::make_unique<TParametros>();
    const QString ini = TdmPrincipal::CaminhoIni();
    const QString par = ChaveIni::SecaoParametros;
    p->SetDiretorioBackup(GetValoresIni(ini, par, ChaveIni::DiretorioBackup));
    p->SetCaminhoBanco(GetValoresIni(ini, ChaveIni::SecaoCaminhoBanco, ChaveIni::Database));
    p->SetPorta(GetValoresIni(ini, par, ChaveIni::Porta));
    // The last backup is taken from the INI alone: a PARAMETROS row of the same name has no setter
    // in setterDaLinha and is passed over.
    p->SetUltimoBackup(GetValoresIni(ini, par, ChaveIni::UltimoBackup));
    p->SetIpServidor(GetValoresIni(ini, par, ChaveIni::IpServidor));
    p->SetCaminhoCORVIX(GetValoresIni(ini, par, ChaveIni::CaminhoCORVIX));
    p->SetPrimeiraConfiguracao(GetValoresIni(ini, par, ChaveIni::PrimeiraConfiguracao));

    ConsultaPrincipal q(dm(), QStringLiteral("SELECT * FROM PARAMETROS ORDER BY CAMPO"));
    q.executa();
    // Rows drive the loop, so a setting whose row is absent keeps the value the new object started
    // with. For CAMPO "Versao" the lookup gives SetVersao, which is then called on p with the text
    // of VALOR.
    while (q.proxima())
        if (auto setter = p->setterDaLinha(q.valor(QStringLiteral("CAMPO")).texto()))
            (p.get()->*setter)(q.valor(QStringLiteral("VALOR")).texto());
    return p;
}

// A missing row and a row with an empty text both come back as an empty string; the caller cannot
// tell them apart.
QString TdmParamentros::RetornaParametro(const QString &nome)
{
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT VALOR FROM PARAMETROS WHERE CAMPO = :CAMPO"));
    q.define(QStringLiteral("CAMPO"), nome);
    q.executa();
    return q.proxima() ? q.valor(0).texto() : QString();
}

// Must run after the rows have been changed and before the commit: the digest is computed from
// what the open transaction sees, so an earlier call would store the digest of the old values.
void TdmParamentros::gravaDigestNaTransacao()
{
    const QString digest = CalculaURXCRCParametros(dm());
    ConsultaPrincipal q(dm(), QStringLiteral("UPDATE PARAMETROS SET VALOR = :VALOR WHERE CAMPO = :CAMPO"));
    q.define(QStringLiteral("VALOR"), digest).define(QStringLiteral("CAMPO"), kUrxcrc);
    q.executa();
}

void TdmParamentros::AtualizaParametro(const QString &nome, const QString &valor)
{
    // The value and the digest commit together: a digest left behind would
    // stop the program at the next login. Inside a caller's unit of work
    // (an upgrade step) both join it instead of rolling it back.
    try {
        UnidadeTrabalho u(dm());
        ConsultaPrincipal q(dm(), QStringLiteral("UPDATE PARAMETROS SET VALOR = :VALOR WHERE CAMPO = :CAMPO"));
        q.define(QStringLiteral("VALOR"), valor).define(QStringLiteral("CAMPO"), nome);
        q.executa();
        gravaDigestNaTransacao();
        u.confirma();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{BC0573D9-07F7-4B7A-9D7C-E812BA4E4138}", e);
    }
}

// A row added here changes the table without changing the digest, so after the last insertion
// GravaURXCRCParametros has to run before ValidaURXCRCParametros can be expected to agree.
void TdmParamentros::InsereParametro(const QString &nome, const QString &valor)
{
    try {
        UnidadeTrabalho u(dm());
        ConsultaPrincipal q(dm(), QStringLiteral("INSERT INTO PARAMETROS (CAMPO, VALOR) VALUES (:CAMPO, :VALOR)"));
        q.define(QStringLiteral("CAMPO"), nome).define(QStringLiteral("VALOR"), valor);
        q.executa();
        u.confirma();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{1A461A3E-7A53-4CB6-AFF4-138C98502FDB}", e);
    }
}

// Drives the main transaction directly instead of through UnidadeTrabalho, and a failure cancels
// it outright. For that reason do not call it inside a caller's unit of work; AtualizaParametro is
// the one that joins.
void TdmParamentros::GravaURXCRCParametros()
{
    try {
        dm().IniciaTransacao();
        gravaDigestNaTransacao();
        dm().ConfirmaTransacao();
    } catch (const std::exception &e) {
        dm().CancelaTransacao();
        VEK_LOG_ERRO("{DAB38232-CDD3-425A-A2FD-9910E2CAFF4C}", e);
    }
}

// Recomputes the digest from the current rows and compares it with the stored text. Database
// errors are not caught here, so false means a mismatch and not a failed read.
bool TdmParamentros::ValidaURXCRCParametros()
{
    return CalculaURXCRCParametros(dm()) == RetornaParametro(kUrxcrc);
}

bool TdmParamentros::GravaParametros(const TParametros &p)
{
    try {
        const QString ini = TdmPrincipal::CaminhoIni();
        const QString par = ChaveIni::SecaoParametros;
        // The INI keys are written before the transaction opens, so cancelling it later does not
        // bring their old values back.
        SetValoresIni(ini, ChaveIni::SecaoCaminhoBanco, ChaveIni::Database, p.CaminhoBanco());
        // BaseLocal is derived from the server address and has no counterpart in
        // CarregaParametros: an address of this machine gives "-1", another one gives "0".
        SetValoresIni(ini, par, ChaveIni::BaseLocal,
                      vek::sys::ehEstaMaquina(p.IpServidor()) ? QStringLiteral("-1") : QStringLiteral("0"));
        SetValoresIni(ini, par, ChaveIni::IpServidor, p.IpServidor());
        SetValoresIni(ini, par, ChaveIni::Porta, p.Porta());
        SetValoresIni(ini, par, ChaveIni::CaminhoCORVIX, p.CaminhoCORVIX());
        SetValoresIni(ini, par, ChaveIni::PrimeiraConfiguracao, p.PrimeiraConfiguracao());
        SetValoresIni(ini, par, ChaveIni::DiretorioBackup, p.DiretorioBackup());
        SetValoresIni(ini, par, ChaveIni::UltimoBackup, p.UltimoBackup());

        // The rows and the digest in one transaction: either all of them are
        // stored, or none and the caller hears of it.
        dm().IniciaTransacao();
        // An UPDATE changes nothing when the row does not exist, so the rows must have been
        // created beforehand, for instance by InsereParametro. Versao and URXCRC are loaded into
        // the object but not written from it; the digest is computed afresh below.
        auto atualiza = [&](const QString &campo, const QString &valor) {
            ConsultaPrincipal q(dm(), QStringLiteral("UPDATE PARAMETROS SET VALOR = :VALOR WHERE CAMPO = :CAMPO"));
            q.define(QStringLiteral("VALOR"), valor).define(QStringLiteral("CAMPO"), campo);
            q.executa();
        };
        atualiza(QStringLiteral("SolicitarLoginLocal"), p.SolicitarLoginLocal());
        atualiza(QStringLiteral("IntervaloBackup"), p.IntervaloBackup());
        atualiza(QStringLiteral("QuandoRealizarBackup"), p.QuandoRealizarBackup());
        atualiza(QStringLiteral("RealizarBackupAutomatico"), p.RealizarBackupAutomatico());
        atualiza(QStringLiteral("VersaoSistemaNoOnline"), p.VersaoSistemaNoOnline());
        atualiza(QStringLiteral("UltimoBackup"), p.UltimoBackup());
        // A first backup still due is never cleared here.
        if (RetornaParametro(QStringLiteral("PrimeiroBackup")) != QLatin1String("1"))
            atualiza(QStringLiteral("PrimeiroBackup"), p.PrimeiroBackup());
        gravaDigestNaTransacao();
        dm().ConfirmaTransacao();
        return true;
    } catch (const std::exception &e) {
        // dm() throws when there is no main module, and a throw from inside this handler would
        // escape instead of returning false. The check covers the case where that absence is what
        // brought us here.
        if (dmPrincipal())
            dm().CancelaTransacao();
        VEK_LOG_ERRO("{C1332064-78BC-44CD-985E-48311C902288}", e);
        return false;
    }
}

// Touches the INI alone. The table stays as it was, so the digest needs no refresh.
void TdmParamentros::GravaDataUltimoBackup()
{
    SetValoresIni(TdmPrincipal::CaminhoIni(), ChaveIni::SecaoParametros, ChaveIni::UltimoBackup,
                  vek::text::formataData(vek::hoje()));
}

QList<TWebService> TdmParamentros::ListaWebServices()
{
    QList<TWebService> lista;
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT 'X' AS ATIVO, WS.* FROM TBWEB_SERVICE WS ORDER BY 1 DESC"));
    q.executa();
    while (q.proxima()) {
        TWebService w;
        // Columns are read by name because WS.* leaves their positions to the table's definition.
        // ATIVO is a literal in the SELECT, not a stored column.
        w.ID_WEB_SERVICE = q.valor(QStringLiteral("ID_WEB_SERVICE")).inteiro();
        w.DS_WEB_SERVICE = q.valor(QStringLiteral("DS_WEB_SERVICE")).texto();
        w.DS_URL_WEB_SERVICE = q.valor(QStringLiteral("DS_URL_WEB_SERVICE")).texto();
        w.DS_HTTP_HTTPS = q.valor(QStringLiteral("DS_HTTP_HTTPS")).texto();
        w.ATIVO = q.valor(QStringLiteral("ATIVO")).texto();
        lista.append(w);
    }
    return lista;
}
