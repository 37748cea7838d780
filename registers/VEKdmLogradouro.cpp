/*
 * Wires eight datasets to one provider on the main connection and writes LOGRADOURO rows with
 * direct SQL. Edits made through cdsLogradouro are posted and sent by AplicaLogradouro; the direct
 * statements run in ConsultaPrincipal and do not refresh that dataset. Single inserts and the
 * backup restore meet in insere, which turns text codes into integers and builds the statement
 * from one list of pairs. The delete, insert, remap and restore methods log a failure and return
 * false, whereas ExisteLogradouro and AplicaLogradouro let exceptions reach the caller.
 */
#include "VEKdmLogradouro.h"

#include "core/BackupTabelas.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKExceptions.h"
#include "core/VEKobjEmitente.h"
#include "core/VEKobjLogradouro.h"
#include "log/Log.h"

#include <optional>
#include <stdexcept>

using vek::db::Valor;
using vek::dataset::ConjuntoDados;

namespace {

// Not owned: nothing here deletes the instance, and its destructor resets the pointer.
TdmLogradouro *g_dmLogradouro = nullptr;

// Shared by cdsLogradouro and the backup export, so both read the same columns.
const QString kSqlLogradouro = QStringLiteral("SELECT * FROM LOGRADOURO A");

// The integer syntax of the address codes (TLogradouro::EhInteiro): blanks,
// sign, decimal or "$"/"x"/"0x" hexadecimal. Hexadecimal takes any 32-bit
// pattern, read as a signed integer.
std::optional<qint32> leInteiro(QString texto)
{
    // The syntax is tested first, so the steps below only strip a sign and a prefix; the
    // conversion can still fail on range.
    if (!TLogradouro::EhInteiro(texto))
        return std::nullopt;
    texto = texto.trimmed();
    bool negativo = false;
    // The sign goes before the prefix is looked at. "-$10", once past the syntax test, becomes
    // negative with "$10" left, then base 16 with "10" left, and ends as -16.
    if (texto.startsWith(u'+') || texto.startsWith(u'-')) {
        negativo = texto.front() == u'-';
        texto.remove(0, 1);
    }
    int base = 10;
    if (texto.startsWith(u'$') || texto.startsWith(u'x', Qt::CaseInsensitive)) {
        base = 16;
        texto.remove(0, 1);
    } else if (texto.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        base = 16;
        texto.remove(0, 2);
    }
    bool ok = false;
    // Parsing as unsigned lets eight hexadecimal digits use the top bit: "$FFFFFFFF" gives
    // 4294967295, which the final cast reads as -1. A value that needs more than 32 bits clears ok
    // and gives no result.
    const quint32 valor = texto.toUInt(&ok, base);
    if (!ok)
        return std::nullopt;
    // The negation is done in unsigned arithmetic, where wrapping is defined: "-5" becomes
    // 4294967291 and the cast gives -5. "-2147483648" also works, although its positive value does
    // not fit a qint32.
    const quint32 comSinal = negativo ? 0u - valor : valor;
    return qint32(comSinal);
}

// Turns a missing result of leInteiro into an exception that names the text and the column. An
// empty code therefore stops the insert instead of being stored as zero.
qint32 inteiroDoCampo(const QString &texto, const char *coluna)
{
    const auto v = leInteiro(texto);
    if (!v)
        throw std::invalid_argument(QStringLiteral("'%1' não é um valor inteiro válido para %2.")
                                        .arg(texto, QLatin1StringView(coluna))
                                        .toStdString());
    return *v;
}

// The default argument is evaluated where registraErro is called, so the log entry points at the
// method that failed and not at this helper. That is why onde is passed on explicitly.
void registraErro(const QString &guid, const std::exception &e,
                  const std::source_location &onde = std::source_location::current())
{
    // The pointer form of dynamic_cast gives null for other exception types instead of throwing,
    // so they take the general branch.
    if (const auto *invalido = dynamic_cast<const EObjetoInvalido *>(&e))
        vek::log::erro(guid, invalido->TextoCompleto(), onde);
    else
        vek::log::erro(guid, e, onde);
}

// The lookup lists get a provider and SQL only; unlike cdsLogradouro they have no update table and
// no declared fields.
void declaraLista(ConjuntoDados &cds, const vek::dataset::Provedor &provedor, const QString &sql)
{
    cds.defineProvedor(provedor);
    cds.defineSql(sql);
}

} // namespace

TdmLogradouro *dmLogradouro() { return g_dmLogradouro; }
void defineDmLogradouro(TdmLogradouro *dm) { g_dmLogradouro = dm; }

// The callbacks stored below capture this, so the object must stay at its address; a copy would
// hold callbacks into the first object. A null dm is accepted here and resolved later by dm().
TdmLogradouro::TdmLogradouro(TdmPrincipal *dm)
    : cdsLogradouro(QStringLiteral("cdsLogradouro")),
      cdsLkpTipoLogradouro(QStringLiteral("cdsLkpTipoLogradouro")),
      cdsTipoComplemento01(QStringLiteral("cdsTipoComplemento01")),
      cdsTipoComplemento02(QStringLiteral("cdsTipoComplemento02")),
      cdsTipoComplemento03(QStringLiteral("cdsTipoComplemento03")),
      cdsTipoComplemento04(QStringLiteral("cdsTipoComplemento04")),
      cdsTipoComplemento05(QStringLiteral("cdsTipoComplemento05")),
      cdsTipoComplemento06(QStringLiteral("cdsTipoComplemento06")),
      m_dm(dm)
{
    // Looked up at each use: the module may outlive a reconnection.
    const vek::dataset::Provedor provedor{
        [this]() -> vek::db::Conexao & { return this->dm().MainConnection(); },
        [this] { return this->dm().TransacaoAtual(); }};

    cdsLogradouro.defineProvedor(provedor);
    cdsLogradouro.defineSql(kSqlLogradouro);
    // Changes are matched to rows by COD_USUARIO alone. This rests on the rule of one address per
    // party; the emitter is not part of the key.
    cdsLogradouro.defineAtualizacao(QStringLiteral("LOGRADOURO"), {QStringLiteral("COD_USUARIO")});
    cdsLogradouro.declara({.nome = QStringLiteral("COD_USUARIO"), .rotulo = QStringLiteral("CÓDIGO USUÁRIO")});
    cdsLogradouro.declara({.nome = QStringLiteral("COD_EMITENTE"), .rotulo = QStringLiteral("CÓDIGO EMITENTE")});
    cdsLogradouro.declara(
        {.nome = QStringLiteral("COD_TIPO_LOGRADOURO"), .rotulo = QStringLiteral("TIPO LOGRADOURO")});
    cdsLogradouro.declara({.nome = QStringLiteral("DESC_LOGRADOURO"), .rotulo = QStringLiteral("LOGRADOURO")});
    cdsLogradouro.declara({.nome = QStringLiteral("NUMERO"), .rotulo = QStringLiteral("NÚMERO")});
    cdsLogradouro.declara({.nome = QStringLiteral("DESC_BAIRRO"), .rotulo = QStringLiteral("BAIRRO")});
    cdsLogradouro.declara({.nome = QStringLiteral("COD_MUNICIPIO"), .rotulo = QStringLiteral("MUNICÍPIO")});
    cdsLogradouro.declara({.nome = QStringLiteral("COD_UF"), .rotulo = QStringLiteral("UF")});
    cdsLogradouro.declara({.nome = QStringLiteral("COD_PAIS"), .rotulo = QStringLiteral("PAÍS")});
    cdsLogradouro.declara({.nome = QStringLiteral("DISTRITO")});
    cdsLogradouro.declara({.nome = QStringLiteral("CEP")});
    // The column name takes the plain digit and the label a two-digit one: n = 1 declares
    // COD_TIPO_COMPLEMENTO1 with the label "TIPO COMPLEMENTO 01".
    for (int n = 1; n <= 6; ++n) {
        cdsLogradouro.declara({.nome = QStringLiteral("COD_TIPO_COMPLEMENTO%1").arg(n),
                               .rotulo = QStringLiteral("TIPO COMPLEMENTO %1").arg(n, 2, 10, QLatin1Char('0'))});
        cdsLogradouro.declara({.nome = QStringLiteral("DESC_COMPLEMENTO%1").arg(n),
                               .rotulo = QStringLiteral("COMPLEMENTO %1").arg(n, 2, 10, QLatin1Char('0'))});
    }
    cdsLogradouro.declara({.nome = QStringLiteral("TELEFONE_FAX"), .rotulo = QStringLiteral("TELEFONE / FAX")});

    declaraLista(cdsLkpTipoLogradouro, provedor,
                 QStringLiteral("SELECT COD_TIPO_LOGRADOURO, DESC_TIPO_LOGRADOURO FROM TIPO_LOGRADOURO "
                                "ORDER BY DESC_TIPO_LOGRADOURO"));
    // The result is dereferenced without a test because cdsTipoComplemento covers exactly 1 to 6;
    // a wider loop needs new cases there first.
    for (int n = 1; n <= 6; ++n)
        declaraLista(*cdsTipoComplemento(n), provedor,
                     QStringLiteral("SELECT COD_TIPO_COMPLEMENTO, DESC_TIPO_COMPLEMENTO FROM TIPO_COMPLEMENTO "
                                    "ORDER BY DESC_TIPO_COMPLEMENTO"));

    // The export runs its own query, so a filter set on cdsLogradouro does not shorten the backup.
    // The restore callback passes no falhas and reports just the boolean. As the last member, the
    // registration is destroyed before the datasets and m_dm.
    m_registroBackup = std::make_unique<vek::backup::RegistroTabela>(vek::backup::TabelaBackup{
        .nome = QStringLiteral("Logradouro"),
        .exporta = [this] { return vek::backup::PacoteDaConsulta(this->dm(), QStringLiteral("LOGRADOURO"),
                                                                 kSqlLogradouro); },
        .restaura = [this](const QString &arquivo) { return RestauraLogradouros(arquivo); }});
}

TdmLogradouro::~TdmLogradouro()
{
    // The test keeps a newer instance registered when an older one is destroyed after it.
    if (g_dmLogradouro == this)
        g_dmLogradouro = nullptr;
}

TdmPrincipal &TdmLogradouro::dm() const
{
    // A module given to the constructor wins; otherwise the global one is looked up again on each
    // call, so it may be created after this object.
    TdmPrincipal *dm = m_dm ? m_dm : dmPrincipal();
    if (!dm)
        throw std::logic_error("TdmLogradouro sem módulo de dados principal.");
    return *dm;
}

ConjuntoDados *TdmLogradouro::cdsTipoComplemento(int numero)
{
    switch (numero) {
    case 1: return &cdsTipoComplemento01;
    case 2: return &cdsTipoComplemento02;
    case 3: return &cdsTipoComplemento03;
    case 4: return &cdsTipoComplemento04;
    case 5: return &cdsTipoComplemento05;
    case 6: return &cdsTipoComplemento06;
    default: return nullptr;
    }
}

void TdmLogradouro::CancelaLogradouro()
{
    if (cdsLogradouro.emEdicao())
        cdsLogradouro.cancela();
}

void TdmLogradouro::AplicaLogradouro()
{
    // Posting comes first so that the row still being edited joins the pending changes sent below;
    // otherwise it would be left out.
    if (cdsLogradouro.emEdicao())
        cdsLogradouro.grava();
    cdsLogradouro.aplicaAtualizacoes();
}

// Errors are left to the caller on purpose of the restore loop: it counts a failed lookup as a
// failed row and does not mistake it for a missing address.
bool TdmLogradouro::ExisteLogradouro(const QString &codUsuario)
{
    ConsultaPrincipal q(dm(), QStringLiteral("SELECT * FROM LOGRADOURO WHERE COD_USUARIO = :COD_USUARIO"));
    q.define(QStringLiteral("COD_USUARIO"), codUsuario);
    q.executa();
    return q.proxima();
}

// Both codes are in the condition, so an address of the same owner under another emitter stays and
// ExisteLogradouro still finds it.
bool TdmLogradouro::ExcluiLogradouro(const QString &codEmitente, const QString &codUsuario)
{
    try {
        ConsultaPrincipal q(dm(), QStringLiteral("DELETE FROM LOGRADOURO WHERE COD_EMITENTE = :COD_EMITENTE "
                                                 "AND COD_USUARIO = :COD_USUARIO"));
        q.define(QStringLiteral("COD_EMITENTE"), codEmitente);
        q.define(QStringLiteral("COD_USUARIO"), codUsuario);
        q.executa();
        return true;
    } catch (const std::exception &e) {
        registraErro(QStringLiteral("{36E3E79D-4206-47E9-9C18-3930D64CD636}"), e);
        return false;
    }
}

// The empty set means that no empty text is turned into null.
bool TdmLogradouro::InsereLogradouro(const TLogradouro &l) { return insere(l, {}); }

// Column names, parameter names and bindings all come from the list valores, so they cannot drift
// apart. Each exception raised on the way, including those of the code checks, ends in the catch
// below as a logged false.
bool TdmLogradouro::insere(const TLogradouro &l, const QSet<QString> &nulos)
{
    try {
        // Checked before the list is built, because COD_EMITENTE is read through this pointer.
        if (!l.Emitente())
            throw std::invalid_argument("Endereço sem emitente.");
        const bool comNumero = !l.Numero().isEmpty();

        QList<std::pair<QString, Valor>> valores{
            {QStringLiteral("COD_USUARIO"), l.CodUsuario()},
            {QStringLiteral("COD_TIPO_LOGRADOURO"), inteiroDoCampo(l.CodTipoLogradouro(), "COD_TIPO_LOGRADOURO")},
            {QStringLiteral("DESC_LOGRADOURO"), l.DescLogradouro()},
        };
        // An empty number leaves the column out of the statement altogether; passing it to
        // inteiroDoCampo would throw.
        if (comNumero)
            valores.append({QStringLiteral("NUMERO"), inteiroDoCampo(l.Numero(), "NUMERO")});
        // The municipality, state and country codes must be integers here. The six complement
        // codes are bound as they come, without inteiroDoCampo, so an empty one does not raise its
        // error.
        valores.append({
            {QStringLiteral("DESC_BAIRRO"), l.DescBairro()},
            {QStringLiteral("COD_MUNICIPIO"), inteiroDoCampo(l.CodMunicipio(), "COD_MUNICIPIO")},
            {QStringLiteral("COD_UF"), inteiroDoCampo(l.CodUF(), "COD_UF")},
            {QStringLiteral("COD_PAIS"), inteiroDoCampo(l.CodPais(), "COD_PAIS")},
            {QStringLiteral("DISTRITO"), l.Distrito()},
            {QStringLiteral("CEP"), l.Cep()},
            {QStringLiteral("COD_TIPO_COMPLEMENTO1"), l.CodTipoComplemento1()},
            {QStringLiteral("DESC_COMPLEMENTO1"), l.DescComplemento1()},
            {QStringLiteral("COD_TIPO_COMPLEMENTO2"), l.CodTipoComplemento2()},
            {QStringLiteral("DESC_COMPLEMENTO2"), l.DescComplemento2()},
            {QStringLiteral("COD_TIPO_COMPLEMENTO3"), l.CodTipoComplemento3()},
            {QStringLiteral("DESC_COMPLEMENTO3"), l.DescComplemento3()},
            {QStringLiteral("COD_TIPO_COMPLEMENTO4"), l.CodTipoComplemento4()},
            {QStringLiteral("DESC_COMPLEMENTO4"), l.DescComplemento4()},
            {QStringLiteral("COD_TIPO_COMPLEMENTO5"), l.CodTipoComplemento5()},
            {QStringLiteral("DESC_COMPLEMENTO5"), l.DescComplemento5()},
            {QStringLiteral("COD_TIPO_COMPLEMENTO6"), l.CodTipoComplemento6()},
            {QStringLiteral("DESC_COMPLEMENTO6"), l.DescComplemento6()},
            {QStringLiteral("TELEFONE_FAX"), l.TelefoneFax()},
            {QStringLiteral("COD_EMITENTE"), l.Emitente()->CodEmitente()},
        });

        // The optional texts the restored row held as null stay null.
        for (auto &[coluna, valor] : valores)
            if (nulos.contains(coluna) && valor.ehTexto() && valor.texto().isEmpty())
                valor = Valor();

        // Both lists grow in the same loop, so names and parameters stay in step: COD_UF adds
        // "COD_UF" to one and ":COD_UF" to the other.
        QStringList colunas, parametros;
        for (const auto &[coluna, valor] : valores) {
            colunas << coluna;
            parametros << QLatin1Char(':') + coluna;
        }
        // Only the fixed column names are spliced into the SQL text; the values travel as
        // parameters.
        ConsultaPrincipal q(dm(), QStringLiteral("INSERT INTO LOGRADOURO (%1) VALUES (%2)")
                                      .arg(colunas.join(QStringLiteral(", ")), parametros.join(QStringLiteral(", "))));
        for (const auto &[coluna, valor] : valores)
            q.define(coluna, valor);
        q.executa();
        return q.linhasAfetadas() > 0;
    } catch (const std::exception &e) {
        registraErro(QStringLiteral("{7A095AA3-6115-40A4-AEA0-B04C38C4FF8B}"), e);
        return false;
    }
}

bool TdmLogradouro::AtualizaMunicipioLogradouros(int antigo, int novo)
{
    // Joins the caller's unit of work when one is open (the upgrade's),
    // instead of starting one that would roll it back; otherwise commits on
    // its own.
    try {
        // The column is both assigned and compared, so the two values need parameters with
        // different names.
        ConsultaPrincipal q(dm(), QStringLiteral("UPDATE LOGRADOURO SET COD_MUNICIPIO = :COD_MUNICIPIO_NOVO "
                                                 "WHERE COD_MUNICIPIO = :COD_MUNICIPIO_ANTIGO"));
        q.define(QStringLiteral("COD_MUNICIPIO_NOVO"), novo);
        q.define(QStringLiteral("COD_MUNICIPIO_ANTIGO"), antigo);
        q.executa();
        return true;
    } catch (const std::exception &e) {
        registraErro(QStringLiteral("{F35988F2-5BDE-482F-B58D-86BFB55D086F}"), e);
        return false;
    }
}

// Works in two stages: the packet is read and its columns are checked before the first write, then
// each row is handled by itself. A packet that fails the first stage changes nothing in the table.
bool TdmLogradouro::RestauraLogradouros(const QString &arquivo, int *falhas)
{
    int contagem = 0;
    // Declared outside the try because the row loop below still needs it.
    vek::packet::Pacote pacote;
    try {
        pacote = vek::packet::Pacote::le(arquivo);
        // The complement columns are not in this list: a packet without them is accepted and the
        // rows get empty texts for them.
        static const char *const colunas[] = {
            "COD_EMITENTE", "COD_USUARIO", "COD_TIPO_LOGRADOURO", "DESC_LOGRADOURO", "NUMERO", "DESC_BAIRRO",
            "COD_MUNICIPIO", "COD_UF", "COD_PAIS", "DISTRITO", "CEP", "TELEFONE_FAX"};
        for (const char *c : colunas)
            if (pacote.indice(QLatin1StringView(c)) < 0)
                throw vek::packet::ErroPacote(
                    QStringLiteral("O arquivo %1 não tem a coluna %2.").arg(arquivo, QLatin1StringView(c)));
    } catch (const std::exception &e) {
        registraErro(QStringLiteral("{075A18F2-FD1C-45B0-9D05-8DFA76C14FFF}"), e);
        // -1 cannot be confused with a row count, which starts at 0.
        if (falhas)
            *falhas = -1;
        return false;
    }

    for (int i = 0; i < pacote.quantidade(); ++i) {
        // One bad row is skipped and counted: the addresses after it still
        // come back, and a party is never left without one for a neighbour's
        // fault.
        try {
            // A column absent from the packet gives an empty text. It does not enter nulos either,
            // as that set is filled from the packet's own columns.
            const auto texto = [&](const char *coluna) {
                const int c = pacote.indice(QLatin1StringView(coluna));
                return c < 0 ? QString() : pacote.linhas[i][c].texto();
            };
            // Handed to the address by pointer and read again in insere, so it has to outlive l;
            // being declared first, it is destroyed after it.
            TEmitente emitente;
            emitente.setCodEmitente(texto("COD_EMITENTE"));
            TLogradouro l;
            l.setEmitente(&emitente);
            l.setCodUsuario(texto("COD_USUARIO"));
            l.setCodTipoLogradouro(texto("COD_TIPO_LOGRADOURO"));
            l.setDescLogradouro(texto("DESC_LOGRADOURO"));
            // Trimming makes a number of blanks count as absent, so NUMERO is not set and insere
            // leaves it out; " 12 " is stored as 12.
            const QString numero = texto("NUMERO").trimmed();
            if (!numero.isEmpty())
                l.setNumero(numero);
            l.setDescBairro(texto("DESC_BAIRRO"));
            l.setCodMunicipio(texto("COD_MUNICIPIO"));
            l.setCodUF(texto("COD_UF"));
            l.setCodPais(texto("COD_PAIS"));
            l.setDistrito(texto("DISTRITO"));
            l.setCep(texto("CEP"));
            l.setCodTipoComplemento1(texto("COD_TIPO_COMPLEMENTO1"));
            l.setDescComplemento1(texto("DESC_COMPLEMENTO1"));
            l.setCodTipoComplemento2(texto("COD_TIPO_COMPLEMENTO2"));
            l.setDescComplemento2(texto("DESC_COMPLEMENTO2"));
            l.setCodTipoComplemento3(texto("COD_TIPO_COMPLEMENTO3"));
            l.setDescComplemento3(texto("DESC_COMPLEMENTO3"));
            l.setCodTipoComplemento4(texto("COD_TIPO_COMPLEMENTO4"));
            l.setDescComplemento4(texto("DESC_COMPLEMENTO4"));
            l.setCodTipoComplemento5(texto("COD_TIPO_COMPLEMENTO5"));
            l.setDescComplemento5(texto("DESC_COMPLEMENTO5"));
            l.setCodTipoComplemento6(texto("COD_TIPO_COMPLEMENTO6"));
            l.setDescComplemento6(texto("DESC_COMPLEMENTO6"));
            l.setTelefoneFax(texto("TELEFONE_FAX"));

            // The texts copied above no longer tell a null from an empty string, so the nulls are
            // collected from the packet itself. Names are upper-cased to match the column names
            // insere compares them with.
            QSet<QString> nulos;
            for (int c = 0; c < pacote.colunas.size(); ++c)
                if (pacote.linhas[i][c].ehNulo())
                    nulos.insert(pacote.colunas[c].nome.toUpper());

            // An owner with an address (under any emitter) keeps it.
            if (!ExisteLogradouro(l.CodUsuario()) && !insere(l, nulos))
                ++contagem; // logged by the insert
        } catch (const std::exception &e) {
            // Reached by failures in reading the row or in ExisteLogradouro. insere catches its
            // own and returns false, so a failed row is counted once.
            registraErro(QStringLiteral("{3FEE3D0C-1306-4371-8037-542B24D02087}"), e);
            ++contagem;
        }
    }
    if (falhas)
        *falhas = contagem;
    return contagem == 0;
}
