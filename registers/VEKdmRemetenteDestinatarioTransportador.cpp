/*
 * Keeps the party table in an editable data set and keeps another module's address data set in
 * step with it. Opening the set opens the lookup lists it depends on, moving to a row or posting
 * narrows the addresses to the current party, and starting an edit puts that party's address into
 * edit too. The delete, insert and existence methods go round the data set: they run their own
 * statements through the main data module. A restore reads a packet and passes its rows through
 * the existence checks to the insert. The address module is optional; without it the address steps
 * do nothing.
 */
#include "VEKdmRemetenteDestinatarioTransportador.h"
#include "VEKdmCidade.h"
#include "VEKdmLogradouro.h"
#include "VEKdmPais.h"
#include "VEKdmTipoContratado.h"
#include "VEKdmUF.h"
#include "core/BackupTabelas.h"
#include "core/VEKDatamodulePrincipal.h"
#include "log/Log.h"
#include "platform/packet/Pacote.h"

using namespace vek;
using dataset::ConjuntoDados;
using db::Valor;

namespace {

// Not owned: the setter only stores the pointer, and the destructor clears it.
TdmRemetDestTransp *g_dmRemetDestTransp = nullptr;

// Used both by the data set and by the backup export, so both read the same columns. A change here
// changes the backup packet too.
const QString kSqlPartes = QStringLiteral("SELECT * FROM  REMET_DESTIN_TRANSP");

// An empty text becomes a null value, so an optional column holds null rather than an empty
// string: "" gives null, "123" gives "123".
Valor textoOuNulo(const QString &texto) { return texto.isEmpty() ? Valor() : Valor(texto); }

// Opens a lookup list that is closed; a failure is logged and ignored.
void abreLista(ConjuntoDados *lista, const QString &marcador, const std::source_location &onde)
{
    try {
        // A null list means its module does not exist yet and is skipped. A list that is already
        // open is left as it is, not reread.
        if (lista && !lista->ativo())
            lista->abre();
    } catch (const std::exception &e) {
        // The place comes in as a parameter so that the log names the caller's line instead of
        // this helper's.
        log::erro(marcador, e, onde);
    }
}

} // namespace

TdmRemetDestTransp::TdmRemetDestTransp(TdmPrincipal *dm, TdmTipoContratado *tipos)
    : cdsRemetenteDestinatarioTransportador(QStringLiteral("cdsRemetenteDestinatarioTransportador")), m_dm(dm)
{
    ConjuntoDados &c = cdsRemetenteDestinatarioTransportador;
    // Both callbacks ask dm() each time they run, so the module can be built before the main data
    // module exists, as long as nothing is opened until then.
    c.defineProvedor(dataset::Provedor{[this]() -> db::Conexao & { return this->dm().MainConnection(); },
                                       [this] { return this->dm().TransacaoAtual(); }});
    c.defineSql(kSqlPartes);
    // The code alone is the key, without the emitter. ExcluiRemetDestTransp and existeCodigo
    // identify a party in the same way.
    c.defineAtualizacao(QStringLiteral("REMET_DESTIN_TRANSP"), {QStringLiteral("COD_REMET_DEST_TRANSP")});
    c.declara({.nome = "COD_EMITENTE", .rotulo = "CÓDIGO EMITENTE"});
    c.declara({.nome = "COD_REMET_DEST_TRANSP", .rotulo = "CÓDIGO - REMETENTE / DESTINATÁRIO / TRANSPORTADOR"});
    c.declara({.nome = "COD_TIPO_CADASTRADO", .rotulo = "TIPO CADASTRAL"});
    c.declara({.nome = "DESC_TIPO_IDENTIFICACAO"});
    c.declara({.nome = "CPF_CNPJ", .rotulo = "CPF / CNPJ", .tag = 1});
    c.declara({.nome = "INSC_ESTADUAL", .rotulo = "INSCRIÇÃO ESTADUAL", .tag = 1});
    c.declara({.nome = "DESC_REMET_DESTIN_TRANSP", .rotulo = "NOME / NOME EMPRESARIAL", .tag = 1});
    c.declara({.nome = "DESC_CONTATO", .rotulo = "CONTATO"});
    c.declara({.nome = "EMAIL", .tamanho = 60}); // the column holds 100; 60 can be typed
    c.declara({.nome = "TELEFONE_FAX", .rotulo = "TELEFONE / FAX"});
    // Resolved once, here: the lookup below stores the address of this module's list. A kind
    // module created later is not picked up, and one that is used must outlive this data set.
    if (!tipos)
        tipos = dmTipoContratado();
    // The row's COD_TIPO_CADASTRADO is searched in the same column of the kind list and the
    // matching DESC_TIPO_CADASTRADO is shown. With no kind module the list is null.
    c.declaraConsulta({.nome = "LKP_TIPO_CADASTRADO", .rotulo = "TIPO CADASTRAL"},
                      {.camposChave = "COD_TIPO_CADASTRADO",
                       .lista = tipos ? &tipos->cdsLkpTipoContratado : nullptr,
                       .chavesLista = "COD_TIPO_CADASTRADO",
                       .campoResultado = "DESC_TIPO_CADASTRADO"});
    c.defineOrdem({QStringLiteral("DESC_REMET_DESTIN_TRANSP"), QStringLiteral("DESC_TIPO_IDENTIFICACAO")});

    c.aposRolar = [this](ConjuntoDados &) { FiltraLogradouro(); };
    // Posting needs the filter again because the posted row may carry a code the filter did not
    // have when the row was reached, as with a new party.
    c.aposGravar = [this](ConjuntoDados &) { FiltraLogradouro(); };
    c.antesDeEditar = [this](ConjuntoDados &) { antesDeEditar(); };
    // The lookup lists the rows show (and the address window offers) are
    // opened with the party list, before any row is shown.
    c.aposAbrir = [this](ConjuntoDados &) { abreListas(); };

    // The callbacks use this object, so the registration must not outlive it. As the last declared
    // member it is destroyed before the data set and the other members.
    m_registroBackup = std::make_unique<backup::RegistroTabela>(backup::TabelaBackup{
        .nome = QStringLiteral("RemetenteDestinatarioTransportador"),
        .exporta = [this] { return backup::PacoteDaConsulta(this->dm(), QStringLiteral("REMET_DESTIN_TRANSP"), kSqlPartes); },
        .restaura = [this](const QString &arquivo) { return RestauraRemetDestTransp(arquivo); }});
}

TdmRemetDestTransp::~TdmRemetDestTransp()
{
    // Clears the pointer only when it names this object, so destroying a second instance leaves
    // the registered one in place.
    if (g_dmRemetDestTransp == this)
        g_dmRemetDestTransp = nullptr;
}

TdmPrincipal &TdmRemetDestTransp::dm() const
{
    // An instance given to the constructor wins; otherwise the process-wide one is looked up at
    // every call, and having neither raises.
    if (TdmPrincipal *p = m_dm ? m_dm : dmPrincipal())
        return *p;
    throw dataset::Erro(QStringLiteral("Módulo de dados principal não criado."));
}

void TdmRemetDestTransp::FiltraLogradouro()
{
    TdmLogradouro *logradouro = dmLogradouro();
    if (!logradouro)
        return;
    const ConjuntoDados &c = cdsRemetenteDestinatarioTransportador;
    // An empty party list has no row to read a code from, so the filter gets a null value instead.
    const Valor codigo = c.vazio() ? Valor() : c.valor(QStringLiteral("COD_REMET_DEST_TRANSP"));
    logradouro->cdsLogradouro.defineFiltro(ConjuntoDados::filtroIgual(QStringLiteral("COD_USUARIO"), codigo));
    // Switched on after the condition is set, so that a first activation already works with the
    // current party's code.
    logradouro->cdsLogradouro.defineFiltrado(true);
}

// Relies on FiltraLogradouro having narrowed the address set: only then does an empty set mean
// that this party has no address. For party "15" the filter is COD_USUARIO = "15"; no row leads to
// an append, a row found is put into edit.
void TdmRemetDestTransp::antesDeEditar()
{
    TdmLogradouro *logradouro = dmLogradouro();
    if (!logradouro)
        return;
    ConjuntoDados &endereco = logradouro->cdsLogradouro;
    // The set must be open before it can be tested for rows or edited.
    if (!endereco.ativo())
        endereco.abre();
    // A party left without an address gets a new one to fill in.
    if (endereco.vazio())
        endereco.anexa();
    else
        endereco.edita();
}

// Each list is opened by its own guarded call, so a failure in one does not keep the next from
// opening. The separate markers tell in the log which list failed.
void TdmRemetDestTransp::abreListas()
{
    abreLista(dmPais() ? &dmPais()->cdsLkpPais : nullptr, QStringLiteral("{6A0E5B3C-94D1-4F7A-B2C8-1D3E7F905A42}"),
              std::source_location::current());
    abreLista(dmUF() ? &dmUF()->cdsLkpUF : nullptr, QStringLiteral("{B84F2D17-3C6A-4E95-8F01-7A2C5D9E3B68}"),
              std::source_location::current());
    abreLista(dmCidade() ? &dmCidade()->cdsLkpCidades : nullptr, QStringLiteral("{0D9C6E21-58B4-4A3F-9E7D-C2F1A8B4065E}"),
              std::source_location::current());
    abreLista(dmTipoContratado() ? &dmTipoContratado()->cdsLkpTipoContratado : nullptr,
              QStringLiteral("{E37A1B95-2F6C-4D08-A4E9-5B0C8D1F7263}"), std::source_location::current());
}

bool TdmRemetDestTransp::ExcluiRemetDestTransp(const QString &codEmitente, const QString &codRemetDestTransp)
{
    Q_UNUSED(codEmitente); // a party goes whoever registered it
    try {
        ConsultaPrincipal q(dm(), QStringLiteral("DELETE FROM REMET_DESTIN_TRANSP "
                                                 "WHERE COD_REMET_DEST_TRANSP = :COD_REMET_DEST_TRANSP"));
        q.define(QStringLiteral("COD_REMET_DEST_TRANSP"), codRemetDestTransp);
        q.executa();
        // Reached also when no row had that code: the affected rows are not counted here, unlike
        // in InsereRemetDestTransp.
        return true;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{F80EF568-A40B-400B-960F-56767DF38F3E}", e);
        return false;
    }
}

bool TdmRemetDestTransp::ExisteRemetDestTransp(const QString &codEmitente, const QString &codRemetDestTransp)
{
    ConsultaPrincipal q(dm(), QStringLiteral("select 1 from REMET_DESTIN_TRANSP where COD_EMITENTE = :COD_EMITENTE "
                                             "and COD_REMET_DEST_TRANSP = :COD_REMET_DEST_TRANSP"));
    q.define(QStringLiteral("COD_EMITENTE"), codEmitente);
    q.define(QStringLiteral("COD_REMET_DEST_TRANSP"), codRemetDestTransp);
    q.executa();
    // The order matters: the value is read only once proxima() has found a row. No row gives
    // false.
    return q.proxima() && q.valor(0).inteiro() == 1;
}

// Looks for the code under any emitter, where ExisteRemetDestTransp demands the given one. The
// restore uses it to recognise a party that has changed emitter.
bool TdmRemetDestTransp::existeCodigo(const QString &codRemetDestTransp)
{
    ConsultaPrincipal q(dm(), QStringLiteral("select 1 from REMET_DESTIN_TRANSP "
                                             "where COD_REMET_DEST_TRANSP = :COD_REMET_DEST_TRANSP"));
    q.define(QStringLiteral("COD_REMET_DEST_TRANSP"), codRemetDestTransp);
    q.executa();
    return q.proxima();
}

bool TdmRemetDestTransp::VerificaRemetDestTranspDuplicado(const QString &codEmitente, const QString &codRemetDestTransp,
                                                          const QString &cpfCnpj, const QString &inscEstadual, int tipo,
                                                          int modo)
{
    Q_UNUSED(codEmitente); // duplicates are searched among every emitter's parties
    QString sql = QStringLiteral("SELECT 1 FROM REMET_DESTIN_TRANSP WHERE COD_TIPO_CADASTRADO = :COD_TIPO_CADASTRADO "
                                 "AND CPF_CNPJ = :CPF_CNPJ");
    // A stored null and a stored empty text both count as no registration, so COALESCE folds them
    // together. A plain comparison with '' would miss the nulls that InsereRemetDestTransp writes.
    sql += inscEstadual.isEmpty() ? QStringLiteral(" AND COALESCE(INSC_ESTADUAL, '') = ''")
                                  : QStringLiteral(" AND INSC_ESTADUAL = :INSC_ESTADUAL");
    // When party "15" is edited, its own row has the same kind and CPF/CNPJ and would be reported
    // as its duplicate; this condition leaves it out.
    if (modo == 1)
        sql += QStringLiteral(" AND COD_REMET_DEST_TRANSP <> :COD_REMET_DEST_TRANSP");
    ConsultaPrincipal q(dm(), sql);
    q.define(QStringLiteral("COD_TIPO_CADASTRADO"), tipo);
    q.define(QStringLiteral("CPF_CNPJ"), cpfCnpj);
    // The parameter exists only when its clause was added above, so this test and the one for modo
    // must stay the same as those that built the text.
    if (!inscEstadual.isEmpty())
        q.define(QStringLiteral("INSC_ESTADUAL"), inscEstadual);
    if (modo == 1)
        q.define(QStringLiteral("COD_REMET_DEST_TRANSP"), codRemetDestTransp);
    q.executa();
    return q.proxima();
}

bool TdmRemetDestTransp::InsereRemetDestTransp(const TRemetDestinTransp &p)
{
    try {
        ConsultaPrincipal q(dm(), QStringLiteral(
            "INSERT INTO REMET_DESTIN_TRANSP (COD_EMITENTE, COD_REMET_DEST_TRANSP, COD_TIPO_CADASTRADO, "
            "DESC_TIPO_IDENTIFICACAO, CPF_CNPJ, INSC_ESTADUAL, DESC_REMET_DESTIN_TRANSP, DESC_CONTATO, EMAIL, "
            "TELEFONE_FAX) VALUES (:COD_EMITENTE, :COD_REMET_DEST_TRANSP, :COD_TIPO_CADASTRADO, "
            ":DESC_TIPO_IDENTIFICACAO, :CPF_CNPJ, :INSC_ESTADUAL, :DESC_REMET_DESTIN_TRANSP, :DESC_CONTATO, :EMAIL, "
            ":TELEFONE_FAX)"));
        q.define(QStringLiteral("COD_EMITENTE"), p.CodEmitente());
        q.define(QStringLiteral("COD_REMET_DEST_TRANSP"), p.CodRemetDestTransp());
        q.define(QStringLiteral("COD_TIPO_CADASTRADO"), p.CodTipoContratado());
        q.define(QStringLiteral("DESC_TIPO_IDENTIFICACAO"), p.TipoIdentificacao());
        q.define(QStringLiteral("CPF_CNPJ"), p.CpfCnpj());
        // The optional texts go through textoOuNulo; the other columns are passed as the object
        // holds them, empty or not.
        q.define(QStringLiteral("INSC_ESTADUAL"), textoOuNulo(p.InscEstadual()));
        q.define(QStringLiteral("DESC_REMET_DESTIN_TRANSP"), p.DescRemetDestinTransp());
        q.define(QStringLiteral("DESC_CONTATO"), textoOuNulo(p.DescContato()));
        q.define(QStringLiteral("EMAIL"), textoOuNulo(p.Email()));
        q.define(QStringLiteral("TELEFONE_FAX"), textoOuNulo(p.FoneFax()));
        q.executa();
        return q.linhasAfetadas() > 0;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO("{38B57498-D4F6-4912-8B14-1D413B1378B0}", e);
        // Raised again after logging, so a restore stops at the row that failed instead of going
        // on.
        throw;
    }
}

bool TdmRemetDestTransp::RestauraRemetDestTransp(const QString &arquivo)
{
    // The packet is read before the loop, so an unreadable one raises before any party is
    // inserted.
    const packet::Pacote pacote = packet::Pacote::le(arquivo);
    for (int i = 0; i < pacote.quantidade(); ++i) {
        TRemetDestinTransp p;
        p.setCodEmitente(pacote.texto(i, QStringLiteral("COD_EMITENTE")));
        p.setCpfCnpj(pacote.texto(i, QStringLiteral("CPF_CNPJ")));
        p.setDescRemetDestinTransp(pacote.texto(i, QStringLiteral("DESC_REMET_DESTIN_TRANSP")));
        p.setInscEstadual(pacote.texto(i, QStringLiteral("INSC_ESTADUAL")));
        p.setFoneFax(pacote.texto(i, QStringLiteral("TELEFONE_FAX")));
        p.setEmail(pacote.texto(i, QStringLiteral("EMAIL")));
        p.setDescContato(pacote.texto(i, QStringLiteral("DESC_CONTATO")));
        p.setCodRemetDestTransp(pacote.texto(i, QStringLiteral("COD_REMET_DEST_TRANSP")));
        p.setCodTipoContratado(int(pacote.valor(i, QStringLiteral("COD_TIPO_CADASTRADO")).inteiro()));
        p.setTipoIdentificacao(pacote.texto(i, QStringLiteral("DESC_TIPO_IDENTIFICACAO")));
        // The code is the key whoever registered the party: a party that
        // moved to another emitter since the backup is registered already
        // (inserting it again would fail on the key and end the restore).
        if (!ExisteRemetDestTransp(p.CodEmitente(), p.CodRemetDestTransp()) && !existeCodigo(p.CodRemetDestTransp()))
            InsereRemetDestTransp(p);
    }
    return true;
}

TdmRemetDestTransp *dmRemetDestTransp() { return g_dmRemetDestTransp; }
void defineDmRemetDestTransp(TdmRemetDestTransp *dm) { g_dmRemetDestTransp = dm; }
