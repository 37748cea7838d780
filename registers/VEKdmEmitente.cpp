/*
 * Stores the taxpayers that issue invoices: edits them through datasets, inserts them by direct
 * SQL, restores them from a backup and derives service credentials from the current one. Edits go
 * through cdsEmitente, whose hook refreshes URXCRC before a post; a restore goes through
 * RestauraEmitentes, ExisteEmitente and insere instead and keeps the checksum it reads. Database
 * access reaches the main module through dm(), so that module must exist before a dataset is
 * opened or a query run. Insert and restore turn errors into log entries and false, while the
 * other queries let them through.
 */
#include "VEKdmEmitente.h"

#include "core/BackupTabelas.h"
#include "core/URXFWUtils.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKExceptions.h"
#include "core/VEKobjEmitente.h"
#include "core/VEKobjLoginDorsel.h"
#include "log/Log.h"
#include "platform/db/Erro.h"
#include "platform/dialogs/Dialogos.h"

#include <stdexcept>

using vek::db::Valor;
using vek::dataset::ConjuntoDados;

namespace {

TdmEmitente *g_dmEmitente = nullptr;

// Shared by both row datasets and the backup export, so that all three read the same columns in
// the same order.
const QString kSqlEmitente = QStringLiteral("select * from EMITENTE order by DESC_EMITENTE");

// The casts come before what() so that the program's own error types give their message text
// directly. Other exceptions are read as UTF-8, which matches the toStdString() text thrown by
// inteiroDoPacote.
QString textoDoErro(const std::exception &e)
{
    if (const auto *x = dynamic_cast<const EObjetoInvalido *>(&e))
        return x->TextoCompleto();
    if (const auto *x = dynamic_cast<const vek::db::Erro *>(&e))
        return x->mensagem();
    if (const auto *x = dynamic_cast<const vek::packet::ErroPacote *>(&e))
        return x->mensagem();
    return QString::fromUtf8(e.what());
}

// An integer column of a packet row: null reads as 0; a text must be a
// whole number.
int inteiroDoPacote(const Valor &v, const char *coluna)
{
    if (v.ehNulo())
        return 0;
    if (v.ehTexto()) {
        bool ok = false;
        // Surrounding spaces are accepted, so " 3 " gives 3, while "3a" or an empty text throws.
        // RestauraEmitentes catches that per row, so one bad number costs one emitter and not the
        // whole restore.
        const int n = v.texto().trimmed().toInt(&ok);
        if (!ok)
            throw std::invalid_argument(QStringLiteral("'%1' não é um valor inteiro válido para %2.")
                                            .arg(v.texto(), QLatin1StringView(coluna))
                                            .toStdString());
        return n;
    }
    return int(v.inteiro());
}

} // namespace

TdmEmitente *dmEmitente() { return g_dmEmitente; }
void defineDmEmitente(TdmEmitente *dm) { g_dmEmitente = dm; }

TdmEmitente::TdmEmitente(TdmPrincipal *dm)
    : cdsEmitente(QStringLiteral("cdsEmitente")),
      cdsSelecionaEmitente(QStringLiteral("cdsSelecionaEmitente")),
      cdsEmitentesComSequencias(QStringLiteral("cdsEmitentesComSequencias")),
      cdsEmitentesComNotasPendentes(QStringLiteral("cdsEmitentesComNotasPendentes")),
      m_dm(dm)
{
    // The lambdas call dm() when a connection or transaction is asked for, not here, so this
    // object can be built with a null pointer before the main module is defined. They hold `this`,
    // which is one reason the object must not be copied.
    const vek::dataset::Provedor provedor{
        [this]() -> vek::db::Conexao & { return this->dm().MainConnection(); },
        [this] { return this->dm().TransacaoAtual(); }};

    for (ConjuntoDados *cds : {&cdsEmitente, &cdsSelecionaEmitente}) {
        cds->defineProvedor(provedor);
        cds->defineSql(kSqlEmitente);
        cds->defineAtualizacao(QStringLiteral("EMITENTE"), {QStringLiteral("COD_EMITENTE")});
    }
    declara(cdsEmitente);
    // Same fields, in the table's order: the checksum sorts them by name.
    cdsSelecionaEmitente.declara({.nome = QStringLiteral("COD_EMITENTE"), .rotulo = QStringLiteral("CÓDIGO EMITENTE")});
    declara(cdsSelecionaEmitente);
    // Only cdsEmitente gets this hook; cdsSelecionaEmitente has the same update table and key but
    // does not recompute URXCRC.
    cdsEmitente.antesDeGravar = [this](ConjuntoDados &cds) { cdsEmitenteBeforePost(cds); };

    cdsEmitentesComSequencias.defineProvedor(provedor);
    // The inner join leaves out emitters that have no sequence row with status 1; they are absent
    // from the list rather than shown with a total of 0.
    cdsEmitentesComSequencias.defineSql(QStringLiteral(
        "SELECT E.DESC_EMITENTE AS EMITENTE, COUNT(S.NUMERO_NOTA) AS TOTAL_SEQUENCIA "
        "FROM EMITENTE E INNER JOIN SEQUENCIA_NUMERICA S ON S.COD_EMITENTE = E.COD_EMITENTE "
        "WHERE S.COD_STATUS = 1 GROUP BY E.DESC_EMITENTE"));
    cdsEmitentesComSequencias.declara({.nome = QStringLiteral("EMITENTE")});
    cdsEmitentesComSequencias.declara(
        {.nome = QStringLiteral("TOTAL_SEQUENCIA"), .rotulo = QStringLiteral("TOTAL SEQUÊNCIAS DISPONÍVEIS")});

    cdsEmitentesComNotasPendentes.defineProvedor(provedor);
    // Built like the sequence query: an emitter without an invoice in status 2 or 3 has no row
    // here.
    cdsEmitentesComNotasPendentes.defineSql(QStringLiteral(
        "SELECT E.DESC_EMITENTE AS EMITENTE, COUNT(N.NUMERO_NOTA) AS TOTAL_NOTAS "
        "FROM EMITENTE E INNER JOIN NOTA_FISCAL N ON N.COD_EMITENTE = E.COD_EMITENTE "
        "WHERE N.COD_STATUS IN (2, 3) GROUP BY E.DESC_EMITENTE"));
    cdsEmitentesComNotasPendentes.declara({.nome = QStringLiteral("EMITENTE")});
    cdsEmitentesComNotasPendentes.declara(
        {.nome = QStringLiteral("TOTAL_NOTAS"), .rotulo = QStringLiteral("TOTAL NOTAS DISPONÍVEIS")});

    // Comes last because the callbacks use this object. As the last member declared, the
    // registration is also the first one destroyed, so it goes while the datasets still exist.
    m_registroBackup = std::make_unique<vek::backup::RegistroTabela>(vek::backup::TabelaBackup{
        .nome = QStringLiteral("Emitente"),
        .exporta = [this] { return vek::backup::PacoteDaConsulta(this->dm(), QStringLiteral("EMITENTE"), kSqlEmitente); },
        .restaura = [this](const QString &arquivo) { return RestauraEmitentes(arquivo); }});
}

TdmEmitente::~TdmEmitente()
{
    // Another instance may have been defined since; its pointer must survive the end of this one.
    if (g_dmEmitente == this)
        g_dmEmitente = nullptr;
}

// Gives both row datasets the same field names and labels. A column added to EMITENTE needs a line
// here to be declared, and also one in insere and one in RestauraEmitentes, or a restored row
// would come back without it.
void TdmEmitente::declara(ConjuntoDados &cds)
{
    cds.declara({.nome = QStringLiteral("COD_TIPO_EMITENTE"), .rotulo = QStringLiteral("TIPO DE EMITENTE")});
    cds.declara({.nome = QStringLiteral("COD_EMITENTE"), .rotulo = QStringLiteral("CÓDIGO EMITENTE")});
    cds.declara({.nome = QStringLiteral("DESC_EMITENTE"), .rotulo = QStringLiteral("NOME / NOME EMPRESARIAL"), .tag = 1});
    cds.declara({.nome = QStringLiteral("CPF_CNPJ"), .rotulo = QStringLiteral("CPF / CNPJ - EMITENTE"), .tag = 1});
    cds.declara({.nome = QStringLiteral("INSC_ESTADUAL"), .rotulo = QStringLiteral("INSCRIÇÃO ESTADUAL"), .tag = 1});
    cds.declara({.nome = QStringLiteral("INSC_ESTADUAL_MATRIZ"),
                 .rotulo = QStringLiteral("INSCRIÇÃO ESTADUAL DA MATRIZ (QK)")});
    cds.declara({.nome = QStringLiteral("EMAIL")});
    cds.declara({.nome = QStringLiteral("COD_UNID_ADM"), .rotulo = QStringLiteral("CÓDIGO UNIDADE ADMINISTRATIVA")});
    cds.declara({.nome = QStringLiteral("DESC_UNID_ADM"), .rotulo = QStringLiteral("DESCRIÇÃO UNIDADE ADMINISTRATIVA")});
    cds.declara({.nome = QStringLiteral("SIGLA_UNID_ADM"), .rotulo = QStringLiteral("SIGLA UNIDADE ADMINISTRATIVA")});
    cds.declara({.nome = QStringLiteral("MUNICIPIO_UNID_ADM"),
                 .rotulo = QStringLiteral("MUNICÍPIO UNIDADE ADMINISTRATIVA")});
    cds.declara({.nome = QStringLiteral("ATUALIZADO_ONLINE"), .rotulo = QStringLiteral("STATUS ATUALIZAÇÃO ONLINE")});
    cds.declara({.nome = QStringLiteral("DESC_RESPONSAVEL"), .rotulo = QStringLiteral("DESCRIÇÃO RESPONSÁVEL")});
    cds.declara({.nome = QStringLiteral("CPF_RESPONSAVEL"), .rotulo = QStringLiteral("CPF - RESPONSÁVEL")});
    cds.declara({.nome = QStringLiteral("URXCRC")});
}

// The module passed to the constructor wins; otherwise the global one is looked up on each call,
// so a later change of it takes effect at once. With neither, it throws: insere logs that and
// returns false, while ExisteEmitente passes it on.
TdmPrincipal &TdmEmitente::dm() const
{
    TdmPrincipal *dm = m_dm ? m_dm : dmPrincipal();
    if (!dm)
        throw std::logic_error("TdmEmitente sem módulo de dados principal.");
    return *dm;
}

bool TdmEmitente::ExisteEmitente(const TEmitente &emitente)
{
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT * FROM EMITENTE  WHERE COD_EMITENTE = :COD_EMITENTE"));
    q.define(QStringLiteral("COD_EMITENTE"), emitente.CodEmitente());
    q.executa();
    return q.proxima();
}

// The empty set means that no column is forced to null: the object's values are written as they
// stand. Only the restore passes column names.
bool TdmEmitente::InsereEmitente(const TEmitente &emitente) { return insere(emitente, {}); }

bool TdmEmitente::insere(const TEmitente &e, const QSet<QString> &nulos)
{
    try {
        // This one list supplies the column names, the parameter names and the bound values, so
        // the three cannot drift apart. COD_EMITENTE, for example, becomes a column, the parameter
        // :COD_EMITENTE and the value from CodEmitente().
        const QList<std::pair<QString, Valor>> valores{
            {QStringLiteral("COD_EMITENTE"), e.CodEmitente()},
            {QStringLiteral("COD_TIPO_EMITENTE"), e.TipoEmitente()},
            {QStringLiteral("DESC_EMITENTE"), e.DescEmitente()},
            {QStringLiteral("CPF_CNPJ"), e.CPfCNPJ()},
            {QStringLiteral("INSC_ESTADUAL"), e.InscEstadual()},
            {QStringLiteral("INSC_ESTADUAL_MATRIZ"), e.InscEstadualMatriz()},
            {QStringLiteral("EMAIL"), e.Email()},
            {QStringLiteral("COD_UNID_ADM"), e.CodUnidAdm()},
            {QStringLiteral("DESC_UNID_ADM"), e.DescUnidAdm()},
            {QStringLiteral("SIGLA_UNID_ADM"), e.SiglaUnidAdm()},
            {QStringLiteral("MUNICIPIO_UNID_ADM"), e.MunicipioUnidAdm()},
            {QStringLiteral("ATUALIZADO_ONLINE"), e.AtualizadoOnline()},
            {QStringLiteral("DESC_RESPONSAVEL"), e.DescResponsavel()},
            {QStringLiteral("CPF_RESPONSAVEL"), e.CpfResponsavel()},
            {QStringLiteral("URXCRC"), e.URXCRC()},
        };
        QStringList colunas, parametros;
        for (const auto &[coluna, valor] : valores) {
            colunas << coluna;
            parametros << QLatin1Char(':') + coluna;
        }
        ConsultaPrincipal q(dm(), QStringLiteral("INSERT INTO EMITENTE (%1) VALUES (%2)")
                                      .arg(colunas.join(QStringLiteral(", ")), parametros.join(QStringLiteral(", "))));
        // The lookup is case-sensitive, so names in `nulos` must be upper case like those in the
        // list above.
        for (const auto &[coluna, valor] : valores)
            q.define(coluna, nulos.contains(coluna) ? Valor() : valor);
        q.executa();
        // An insert that runs but writes no row also gives false, in that case without a log entry
        // from here.
        return q.linhasAfetadas() > 0;
    } catch (const std::exception &x) {
        VEK_LOG_ERRO("{082CA63E-5D28-4DC3-AEA5-159E9AF32204}", textoDoErro(x));
        return false;
    }
}

bool TdmEmitente::RestauraEmitentes(const QString &arquivo, int *falhas)
{
    int contagem = 0;
    QString primeiroErro;
    // Logs each failure but keeps only the first text for the message box. The counter is tested
    // before it is raised, so three failures leave contagem at 3 and primeiroErro at the first
    // message.
    const auto registraFalha = [&](const QString &texto) {
        VEK_LOG_ERRO("{3507C3BC-E04E-49F3-BA53-D83B832B0612}", texto);
        if (contagem++ == 0)
            primeiroErro = texto;
    };

    try {
        // An unreadable packet throws past the loop to the outer catch, so no row is tried and the
        // count is 1.
        const vek::packet::Pacote pacote = vek::packet::Pacote::le(arquivo);
        for (int i = 0; i < pacote.quantidade(); ++i) {
            // A bad row is skipped: the emitters after it still come back,
            // and with them the invoices restored later under their codes.
            try {
                const auto valor = [&](const char *coluna) { return pacote.valor(i, QLatin1StringView(coluna)); };
                const auto texto = [&](const char *coluna) { return valor(coluna).texto(); };
                TEmitente e;
                // A null type becomes 0 in the object for the moment; the `nulos` set built below
                // makes insere write null again.
                e.setTipoEmitente(inteiroDoPacote(valor("COD_TIPO_EMITENTE"), "COD_TIPO_EMITENTE"));
                e.setCodEmitente(texto("COD_EMITENTE"));
                e.SetDescEmitente(texto("DESC_EMITENTE"));
                e.setCPfCNPJ(texto("CPF_CNPJ"));
                e.setInscEstadual(texto("INSC_ESTADUAL"));
                e.setEmail(texto("EMAIL"));
                e.setCodUnidAdm(texto("COD_UNID_ADM"));
                e.setDescUnidAdm(texto("DESC_UNID_ADM"));
                e.setSiglaUnidAdm(texto("SIGLA_UNID_ADM"));
                e.setMunicipioUnidAdm(texto("MUNICIPIO_UNID_ADM"));
                e.setAtualizadoOnline(inteiroDoPacote(valor("ATUALIZADO_ONLINE"), "ATUALIZADO_ONLINE"));
                e.setDescResponsavel(texto("DESC_RESPONSAVEL"));
                e.setCpfResponsavel(texto("CPF_RESPONSAVEL"));
                e.setInscEstadualMatriz(texto("INSC_ESTADUAL_MATRIZ"));
                // The stored checksum is carried over as read; nothing on this path recalculates
                // it, because the insert bypasses cdsEmitente and its hook.
                e.setURXCRC(texto("URXCRC"));

                // Nulls stay nulls: the stored checksum counts a null
                // ATUALIZADO_ONLINE apart from 0.
                QSet<QString> nulos;
                // Looks at the raw cells, since the object can no longer tell null from 0. Names
                // are upper-cased to match the keys that insere looks up.
                for (int c = 0; c < pacote.colunas.size(); ++c)
                    if (pacote.linhas[i][c].ehNulo())
                        nulos.insert(pacote.colunas[c].nome.toUpper());

                // The existence test comes first, so an emitter already stored is neither written
                // nor counted as a failure. When insere fails it has already logged the cause;
                // this adds an entry naming the emitter, and that text is what the message box can
                // show.
                if (!ExisteEmitente(e) && !insere(e, nulos)) {
                    registraFalha(QStringLiteral("O emitente %1 não pôde ser gravado.").arg(e.CodEmitente()));
                }
            } catch (const std::exception &x) {
                // Also catches database errors from ExisteEmitente, which, unlike insere, does not
                // handle them itself.
                registraFalha(textoDoErro(x));
            }
        }
    } catch (const std::exception &x) {
        registraFalha(textoDoErro(x));
    }

    // Set before either return, so the caller gets 0 after a clean restore too.
    if (falhas)
        *falhas = contagem;
    if (contagem == 0)
        return true;
    vek::dialogs::MessageDlg(QStringLiteral("Ocorreu o seguinte erro ao restaurar os dados do Emitente \n\r\n\r")
                                 + primeiroErro,
                             vek::dialogs::Tipo::Erro, vek::dialogs::Ok);
    return false;
}

void TdmEmitente::FiltraEmitente(const QString &codEmitente)
{
    cdsSelecionaEmitente.fecha();
    cdsSelecionaEmitente.defineFiltro(ConjuntoDados::filtroIgual(QStringLiteral("COD_EMITENTE"), codEmitente));
    // The filter condition and its switch are separate settings: both are set while the dataset is
    // closed, and abre() then reads with them.
    cdsSelecionaEmitente.defineFiltrado(true);
    cdsSelecionaEmitente.abre();
}

void TdmEmitente::RemoveFiltroEmitente()
{
    cdsSelecionaEmitente.fecha();
    // Only the switch is turned off; the condition set by FiltraEmitente is not cleared, and the
    // next call there replaces it.
    cdsSelecionaEmitente.defineFiltrado(false);
    cdsSelecionaEmitente.abre();
}

void TdmEmitente::SelecionaEmitente(const QString &codEmitente) { dm().SetCodEmitenteAtual(codEmitente); }

std::unique_ptr<TLoginDORSEL> TdmEmitente::CriaLoginDORSEL()
{
    auto login = std::make_unique<TLoginDORSEL>();
    login->setDominio(QStringLiteral("TAVISK"));

    // The values below are read by position, 0 to 4, so the order of these columns must not change
    // without changing them.
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT COD_TIPO_EMITENTE, CPF_CNPJ, INSC_ESTADUAL, CPF_RESPONSAVEL, "
                                             "INSC_ESTADUAL_MATRIZ FROM EMITENTE WHERE COD_EMITENTE = :COD_EMITENTE"));
    q.define(QStringLiteral("COD_EMITENTE"), dm().CodEmitenteAtual());
    q.executa();
    if (!q.proxima())
        return login; // no row: no credentials to make up
    const qint64 tipo = q.valor(0).inteiro();
    const QString cpfCnpj = q.valor(1).texto();
    const QString ie = q.valor(2).texto();
    const QString cpfResponsavel = q.valor(3).texto();
    const QString ieMatriz = q.valor(4).texto();

    // The login is prefix, underscore and the responsible person's CPF: prefix "URX" and CPF "123"
    // give "URX_123". The second argument goes unchanged into the requester identification.
    const auto define = [&](const QString &prefixo, const QString &identificacao) {
        login->setLogin(prefixo + QLatin1Char('_') + cpfResponsavel);
        login->setIdentificacaoSolicitante(identificacao);
    };
    switch (tipo) {
    case 0:
        define(QStringLiteral("URX"), cpfResponsavel);
        break;
    // Types 1 and 2 mirror each other: type 1 logs in with the head office's registration and
    // identifies itself by its own, type 2 does the opposite.
    case 1:
        define(ieMatriz, ie);
        break;
    case 2:
        define(ie, ieMatriz);
        break;
    case 3:
    case 5:
        define(cpfCnpj, cpfCnpj);
        break;
    // Type 4 works like type 2 when it has a state registration and like types 3 and 5 when it has
    // none. A registration made only of spaces counts as none.
    case 4:
        if (!ie.trimmed().isEmpty())
            define(ie, ieMatriz);
        else
            define(cpfCnpj, cpfCnpj);
        break;
    default:
        break;
    }
    return login;
}

QString TdmEmitente::ObtemNomeEmitente(const QString &codEmitente)
{
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT DESC_EMITENTE FROM EMITENTE  WHERE COD_EMITENTE = :COD_EMITENTE"));
    q.define(QStringLiteral("COD_EMITENTE"), codEmitente);
    q.executa();
    QString nome;
    // QString::toUpper follows Unicode, so accented letters are raised too: "São" becomes "SÃO".
    if (q.proxima())
        nome = q.valor(0).texto().toUpper();
    return nome;
}

int TdmEmitente::ContaEmitentes()
{
    return int(dm().RetornaValorConsulta(QStringLiteral("SELECT COUNT(*) FROM EMITENTE"), 0).inteiro());
}

// Reads the current row, so cdsEmitente must be open on the wanted emitter. The value tested for
// is 0: a row holding 1 gives false.
bool TdmEmitente::EmitenteAtualizadoOnline() { return cdsEmitente.valor(QStringLiteral("ATUALIZADO_ONLINE")).inteiro() == 0; }

// True means that no clash was found. The emitter's own code is excluded, so checking a stored
// emitter does not report it as its own duplicate.
bool TdmEmitente::VerificaEmitenteDuplicado(const TEmitente &emitente)
{
    // An empty registration matches null and '' alike: rows restored or
    // written by older versions hold either.
    const bool semInscricao = emitente.InscEstadual().isEmpty();
    QString sql = QStringLiteral("SELECT * FROM EMITENTE WHERE COD_EMITENTE <> :COD_EMITENTE "
                                 "AND COD_TIPO_EMITENTE = :COD_TIPO_EMITENTE AND CPF_CNPJ = :CPF_CNPJ AND ");
    sql += semInscricao ? QStringLiteral("COALESCE(INSC_ESTADUAL, '') = ''")
                        : QStringLiteral("INSC_ESTADUAL = :INSC_ESTADUAL");
    ConsultaPrincipal q(dm(), sql);
    q.define(QStringLiteral("COD_EMITENTE"), emitente.CodEmitente());
    q.define(QStringLiteral("COD_TIPO_EMITENTE"), emitente.TipoEmitente());
    q.define(QStringLiteral("CPF_CNPJ"), emitente.CPfCNPJ());
    // The parameter exists only in the second form of the SQL, so it is bound under the same
    // condition that chose that form.
    if (!semInscricao)
        q.define(QStringLiteral("INSC_ESTADUAL"), emitente.InscEstadual());
    q.executa();
    return !q.proxima();
}

bool TdmEmitente::EmitenteDiferenteDoAtual()
{
    return cdsEmitente.valor(QStringLiteral("COD_EMITENTE")).texto() != dm().CodEmitenteAtual();
}

void TdmEmitente::cdsEmitenteBeforePost(ConjuntoDados &cds)
{
    // Runs before the record is stored, so the checksum covers the edited values and is saved
    // together with them.
    cds.defineValor(QStringLiteral("URXCRC"), TURXUtils::CalculaURXCRC(TURXRegistroConjunto(cds)));
}
