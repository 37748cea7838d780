/*
 * Keeps one table of party copies, the sender, recipient or carrier data stored with each invoice
 * under SQ_NOTA_FISCAL. The Membro given at construction sets the table, name column, role and log
 * marks, so the same code serves the three roles. Values run one way: parteDe picks the party,
 * valoresCopia maps it to columns, and colunas() gives the order in which Edita, Insere and
 * Restaura write them. Each write runs in a UnidadeTrabalho that must reach confirma(). Some
 * methods pass errors on and others only log them, so callers have to know which is which.
 */
#include "CopiaParteNota.h"
#include "VEKdmNotaFiscal.h"
#include "core/BackupTabelas.h"
#include "ChavesRestauracao.h"
#include "core/UnidadeTrabalho.h"
#include "core/VEKDatamodulePrincipal.h"
#include "core/VEKobjNotaFiscal.h"
#include "core/VEKobjRemetDestinTransp.h"
#include "log/Log.h"
#include "platform/db/Consulta.h"
#include "platform/db/LoteComandos.h"
#include <array>
#include <stdexcept>

using namespace vek;

namespace {

// Used for the invoice number and series, so that a missing one is stored as null and not as an
// empty text.
db::Valor textoOuNulo(const QString &texto) { return texto.isEmpty() ? db::Valor() : db::Valor(texto); }

// %1 becomes the member's name column, so the same query fills lists with differently named
// fields. The inner joins drop a party that has no address row, or whose address lacks its
// country, state, municipality or street type; a party with two address rows appears twice.
const QString kCandidatos = QStringLiteral(
    "SELECT A.COD_EMITENTE, A.COD_TIPO_CADASTRADO, A.COD_REMET_DEST_TRANSP, A.CPF_CNPJ, "
    "A.INSC_ESTADUAL AS IE, A.DESC_REMET_DESTIN_TRANSP AS %1, A.TELEFONE_FAX AS FONE_FAX, A.EMAIL, "
    "B.CEP, B.DISTRITO, B.DESC_BAIRRO AS BAIRRO, B.COD_TIPO_LOGRADOURO, F.DESC_TIPO_LOGRADOURO AS TIPO_LOGRADOURO, "
    "B.DESC_LOGRADOURO AS LOGRADOURO, B.NUMERO, "
    "B.COD_TIPO_COMPLEMENTO1, B.DESC_COMPLEMENTO1, B.COD_TIPO_COMPLEMENTO2, B.DESC_COMPLEMENTO2, "
    "B.COD_TIPO_COMPLEMENTO3, B.DESC_COMPLEMENTO3, B.COD_TIPO_COMPLEMENTO4, B.DESC_COMPLEMENTO4, "
    "B.COD_TIPO_COMPLEMENTO5, B.DESC_COMPLEMENTO5, B.COD_TIPO_COMPLEMENTO6, B.DESC_COMPLEMENTO6, "
    "D.SIGLA_UF, D.DESC_UF, C.DESC_PAIS, B.COD_MUNICIPIO, E.DESC_MUNICIPIO, A.DESC_TIPO_IDENTIFICACAO "
    "FROM REMET_DESTIN_TRANSP A "
    "INNER JOIN LOGRADOURO B ON A.COD_REMET_DEST_TRANSP = B.COD_USUARIO "
    "INNER JOIN PAIS C ON B.COD_PAIS = C.COD_PAIS "
    "INNER JOIN UF D ON B.COD_UF = D.COD_UF "
    "INNER JOIN MUNICIPIO E ON B.COD_MUNICIPIO = E.COD_MUNICIPIO "
    "INNER JOIN TIPO_LOGRADOURO F ON B.COD_TIPO_LOGRADOURO = F.COD_TIPO_LOGRADOURO "
    "ORDER BY A.DESC_REMET_DESTIN_TRANSP, A.COD_TIPO_CADASTRADO, A.CPF_CNPJ, A.INSC_ESTADUAL");

// Values of one copy row, by column.
QHash<QString, db::Valor> valoresCopia(const TdmCopiaParte::Membro &m, const TNotaFiscal &nota,
                                       const TRemetDestinTransp *parte)
{
    // An invoice may have no party in this role. The shared empty party then supplies the values,
    // so the row is still written in full and no null pointer is read.
    static const TRemetDestinTransp vazia;
    const TRemetDestinTransp &p = parte ? *parte : vazia;
    QHash<QString, db::Valor> v;
    // The keys must match the names in colunas(): a column listed there but not inserted here
    // would be written with a default Valor, without any error.
    v.insert(QStringLiteral("NUMERO_NOTA"), textoOuNulo(nota.NumeroNota()));
    v.insert(QStringLiteral("SERIE_NOTA"), textoOuNulo(nota.SerieNota()));
    v.insert(m.colunaNome, p.DescRemetDestinTransp());
    v.insert(QStringLiteral("CPF_CNPJ"), p.CpfCnpj());
    v.insert(QStringLiteral("IE"), p.InscEstadual());
    v.insert(QStringLiteral("TIPO_LOGRADOURO"), p.TipoLogradouro());
    v.insert(QStringLiteral("LOGRADOURO"), p.Logradouro());
    v.insert(QStringLiteral("NUMERO"), p.Numero());
    const QString codigos[] = {p.CodTipoComplemento1(), p.CodTipoComplemento2(), p.CodTipoComplemento3(),
                               p.CodTipoComplemento4(), p.CodTipoComplemento5(), p.CodTipoComplemento6()};
    const QString descricoes[] = {p.DescComplemento1(), p.DescComplemento2(), p.DescComplemento3(),
                                  p.DescComplemento4(), p.DescComplemento5(), p.DescComplemento6()};
    // The names made once: a restore builds these values for every row.
    static const auto nomes = [] {
        // i + 1 because the columns are numbered from 1 while the arrays start at 0.
        std::array<std::pair<QString, QString>, 6> r;
        for (int i = 0; i < 6; ++i)
            r[size_t(i)] = {QStringLiteral("COD_TIPO_COMPLEMENTO%1").arg(i + 1),
                            QStringLiteral("DESC_COMPLEMENTO%1").arg(i + 1)};
        return r;
    }();
    // The three arrays run in step: index 0 is complement 1 in the codes, the descriptions and the
    // column names.
    for (int i = 0; i < 6; ++i) {
        v.insert(nomes[size_t(i)].first, codigos[i]);
        v.insert(nomes[size_t(i)].second, descricoes[i]);
    }
    v.insert(QStringLiteral("BAIRRO"), p.Bairro());
    v.insert(QStringLiteral("DISTRITO"), p.Distrito());
    v.insert(QStringLiteral("CEP"), p.Cep());
    v.insert(QStringLiteral("COD_MUNICIPIO"), p.CodMunicipio());
    v.insert(QStringLiteral("DESC_MUNICIPIO"), p.DescMunicipio());
    v.insert(QStringLiteral("SIGLA_UF"), p.SiglaUF());
    v.insert(QStringLiteral("DESC_PAIS"), p.DescPais());
    v.insert(QStringLiteral("FONE_FAX"), p.FoneFax());
    // Only a member flagged `veiculo` has these two columns, and colunas() tests the same flag;
    // the two conditions must change together.
    if (m.veiculo) {
        v.insert(QStringLiteral("PLACA_VEICULO"), nota.TranspPlaca());
        v.insert(QStringLiteral("RENAVAN_VEICULO"), nota.TranspRenavam());
    }
    v.insert(QStringLiteral("COD_EMITENTE"), p.CodEmitente());
    v.insert(QStringLiteral("COD_REMET_DEST_TRANSP"), p.CodRemetDestTransp());
    v.insert(QStringLiteral("DESC_TIPO_IDENTIFICACAO"), p.TipoIdentificacao());
    return v;
}

QString texto(const LinhaPacote &l, const QString &coluna) { return l.value(coluna).texto(); }

} // namespace

// Members are initialised in the order the class declares them, not in the order written here, so
// m_membro has to be declared after the two datasets: they read their names from `membro` before
// it is moved.
TdmCopiaParte::TdmCopiaParte(TdmPrincipal *dm, Membro membro)
    : m_candidatos(membro.candidatos), m_copias(membro.copias), m_dm(dm), m_membro(std::move(membro))
{
    dataset::Provedor prv;
    // dm() is asked at each use and not here, so this object can be built before the main module
    // exists. The lambdas hold `this`, which ties them to this object's address and lifetime.
    prv.conexao = [this]() -> db::Conexao & { return this->dm().MainConnection(); };
    prv.transacaoAtual = [this] { return this->dm().TransacaoAtual(); };

    m_candidatos.defineProvedor(prv);
    m_candidatos.defineSql(kCandidatos.arg(m_membro.colunaNome));
    m_candidatos.declara({.nome = m_membro.colunaNome, .tag = 1});
    m_candidatos.declara({.nome = QStringLiteral("CPF_CNPJ"), .tag = 1});
    // The field has room for 600 characters and LogradouroConcatenado stops at 500, so the joined
    // address fits.
    m_candidatos.declaraCalculado({.nome = QStringLiteral("LOGRADOURO_CONCATENADO")}, db::Tipo::VarChar, 600);
    m_candidatos.aoCalcularCampos = [this](dataset::ConjuntoDados &c) { calculaEndereco(c); };

    m_copias.defineProvedor(prv);
    m_copias.defineSql(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(m_membro.tabela, m_membro.colunaNome));
    // The invoice key alone identifies the row to update, which relies on one copy per invoice in
    // each table.
    m_copias.defineAtualizacao(m_membro.tabela, {QStringLiteral("SQ_NOTA_FISCAL")});

    // The backup takes every row of the table (not whatever the copies'
    // dataset last loaded).
    m_registroBackup = std::make_unique<backup::RegistroTabela>(backup::TabelaBackup{
        .nome = m_membro.entradaBackup,
        .exporta =
            [this] {
                // Ordered by key, unlike the lists on screen, so the packet does not depend on
                // party names. The table is read again at each export.
                return backup::PacoteDaConsulta(this->dm(), m_membro.tabela,
                                                QStringLiteral("SELECT * FROM %1 ORDER BY SQ_NOTA_FISCAL").arg(m_membro.tabela));
            },
        .restaura = [this](const QString &arquivo) { return Restaura(arquivo); }});
}

TdmCopiaParte::~TdmCopiaParte() = default;

TdmPrincipal &TdmCopiaParte::dm() const
{
    // A module given at construction wins over the global one. With neither, the exception stops
    // the caller before any null is used.
    TdmPrincipal *p = m_dm ? m_dm : dmPrincipal();
    if (!p)
        throw std::logic_error("dmPrincipal ainda não existe");
    return *p;
}

TRemetDestinTransp *TdmCopiaParte::parteDe(const TNotaFiscal &nota) const
{
    // May return null when the invoice has no such party; valoresCopia accepts that.
    switch (m_membro.papel) {
    case Papel::Remetente: return nota.Remetente();
    case Papel::Destinatario: return nota.Destinatario();
    case Papel::Transportador: return nota.Transportador();
    }
    return nullptr;
}

// Built from the number alone, so whoever knows the number can rebuild the key: 000000123 gives
// XXXXXXXX-XXXX-XXXX-XXXX-000000123.
QString TdmCopiaParte::ChaveInvalida(const QString &numero) { return QStringLiteral("XXXXXXXX-XXXX-XXXX-XXXX-") + numero; }

QStringList TdmCopiaParte::colunas() const
{
    // SQ_NOTA_FISCAL is left out because each statement adds it by itself: in the WHERE of the
    // update, and ahead of these columns in the inserts.
    QStringList c{QStringLiteral("NUMERO_NOTA"), QStringLiteral("SERIE_NOTA"), m_membro.colunaNome,
                  QStringLiteral("CPF_CNPJ"), QStringLiteral("IE"), QStringLiteral("TIPO_LOGRADOURO"),
                  QStringLiteral("LOGRADOURO"), QStringLiteral("NUMERO")};
    for (int i = 1; i <= 6; ++i)
        c << QStringLiteral("COD_TIPO_COMPLEMENTO%1").arg(i) << QStringLiteral("DESC_COMPLEMENTO%1").arg(i);
    c << QStringLiteral("BAIRRO") << QStringLiteral("DISTRITO") << QStringLiteral("CEP")
      << QStringLiteral("COD_MUNICIPIO") << QStringLiteral("DESC_MUNICIPIO") << QStringLiteral("SIGLA_UF")
      << QStringLiteral("DESC_PAIS") << QStringLiteral("FONE_FAX");
    if (m_membro.veiculo)
        c << QStringLiteral("PLACA_VEICULO") << QStringLiteral("RENAVAN_VEICULO");
    // Position matters in Restaura, where the batch takes its values by order and not by name;
    // both sides there follow this same list.
    c << QStringLiteral("COD_EMITENTE") << QStringLiteral("COD_REMET_DEST_TRANSP")
      << QStringLiteral("DESC_TIPO_IDENTIFICACAO");
    return c;
}

// ---------------------------------------------------------------- writes

bool TdmCopiaParte::Edita(const TNotaFiscal &nota, const QString &sqNotaFiscal)
{
    // True means the statement ran, even if no row had this key; unlike Insere, the affected rows
    // are not looked at.
    try {
        const QStringList cols = colunas();
        QStringList sets;
        // Each parameter bears its column's name ("CEP = :CEP"), which lets the loop below set it
        // by column.
        for (const QString &c : cols)
            sets << c + QStringLiteral(" = :") + c;
        const auto valores = valoresCopia(m_membro, nota, parteDe(nota));
        // Opened only after the values are ready, so a failure in building them never starts a
        // unit. An exception from here on leaves the block without reaching confirma().
        UnidadeTrabalho u(dm());
        db::Consulta q(u.transacao(), QStringLiteral("UPDATE %1 SET %2 WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL")
                                          .arg(m_membro.tabela, sets.join(QStringLiteral(", "))));
        for (const QString &c : cols)
            q.define(c, valores.value(c));
        // Set apart from the loop because the key is not in colunas(); without it the WHERE would
        // have no value.
        q.define(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
        q.executa();
        u.confirma();
        return true;
    } catch (const std::exception &e) {
        // Like its siblings, a failed rewrite is the caller's to report: the
        // whole-invoice store rolls the invoice back as one unit.
        VEK_LOG_ERRO(m_membro.marcadores.edita, e);
        throw;
    }
}

bool TdmCopiaParte::Insere(const TNotaFiscal &nota, const QString &sqNotaFiscal)
{
    try {
        const QStringList cols = colunas();
        const auto valores = valoresCopia(m_membro, nota, parteDe(nota));
        UnidadeTrabalho u(dm());
        // The second join puts a colon before every name but the first, whose colon is in the text
        // itself: CPF_CNPJ and IE give ":CPF_CNPJ, :IE".
        db::Consulta q(u.transacao(), QStringLiteral("INSERT INTO %1 (SQ_NOTA_FISCAL, %2) VALUES (:SQ_NOTA_FISCAL, :%3)")
                                          .arg(m_membro.tabela, cols.join(QStringLiteral(", ")),
                                               cols.join(QStringLiteral(", :"))));
        for (const QString &c : cols)
            q.define(c, valores.value(c));
        q.define(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
        q.executa();
        // Taken from the query while the unit is still open, then returned after the commit, so
        // true is not reported for a row whose commit failed.
        const bool inseriu = q.linhasAfetadas() > 0;
        u.confirma();
        return inseriu;
    } catch (const std::exception &e) {
        // The invoice number goes into the log because the database message need not say which
        // invoice failed.
        VEK_LOG_ERRO(m_membro.marcadores.insere,
                     QStringLiteral("Nota: ") + nota.NumeroNota() + QStringLiteral(" - ") + QString::fromUtf8(e.what()));
        throw;
    }
}

bool TdmCopiaParte::Exclui(const QString &sqNotaFiscal)
{
    // Errors stay here, unlike in Edita and Insere: false means either that there was no row or
    // that the delete failed, and only the log tells which.
    try {
        UnidadeTrabalho u(dm());
        db::Consulta q(u.transacao(), QStringLiteral("DELETE FROM %1 WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL").arg(m_membro.tabela));
        q.define(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
        q.executa();
        const bool excluiu = q.linhasAfetadas() > 0;
        u.confirma();
        // A missing row is logged as information, not as an error, since nothing was left undone.
        if (!excluiu)
            log::info(QStringLiteral("[{%1}] Não existe registro %2 de SQ: %3")
                          .arg(QLatin1String(m_membro.marcadores.excluiAusente), m_membro.tabela, sqNotaFiscal));
        return excluiu;
    } catch (const std::exception &e) {
        VEK_LOG_ERRO(m_membro.marcadores.exclui, e);
        return false;
    }
}

bool TdmCopiaParte::Existe(const QString &sqNotaFiscal)
{
    // A failed reading is passed on, so that it cannot be taken for "no copy yet" and lead to a
    // second insert.
    try {
        ConsultaPrincipal q(dm(), QStringLiteral("SELECT 1 FROM %1 WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL").arg(m_membro.tabela));
        q.define(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
        q.executa();
        // The row's content is of no interest: the constant 1 is selected and getting a first row
        // is the answer.
        return q.proxima();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO(m_membro.marcadores.existe, e);
        throw;
    }
}

void TdmCopiaParte::InsereInvalido(const QString &numero, const QString &serie, const QString &codEmitente)
{
    try {
        // The tolerant variant: it derives the key from the number and gives no sign of failure. A
        // caller that must know the outcome calls InsereInvalidoNaChave.
        InsereInvalidoNaChave(ChaveInvalida(numero), numero, serie, codEmitente);
    } catch (const std::exception &) {
        // logged where it failed
    }
}

void TdmCopiaParte::InsereInvalidoNaChave(const QString &chave, const QString &numero, const QString &serie,
                                          const QString &codEmitente)
{
    try {
        UnidadeTrabalho u(dm());
        // Only the key, the invoice's identification and the marks of an invalid party are given;
        // address and contact columns are left to the table. The name goes in as :NOME because its
        // column changes with the member.
        db::Consulta q(u.transacao(),
                       QStringLiteral("INSERT INTO %1 (SQ_NOTA_FISCAL, NUMERO_NOTA, SERIE_NOTA, COD_EMITENTE, %2, "
                                      "CPF_CNPJ) VALUES (:SQ_NOTA_FISCAL, :NUMERO_NOTA, :SERIE_NOTA, "
                                      ":COD_EMITENTE, :NOME, :CPF_CNPJ)")
                           .arg(m_membro.tabela, m_membro.colunaNome));
        q.define(QStringLiteral("SQ_NOTA_FISCAL"), chave)
            .define(QStringLiteral("NUMERO_NOTA"), numero)
            .define(QStringLiteral("SERIE_NOTA"), serie)
            .define(QStringLiteral("COD_EMITENTE"), codEmitente)
            .define(QStringLiteral("NOME"), m_membro.nomeInvalido)
            .define(QStringLiteral("CPF_CNPJ"), kCpfCnpjInvalido);
        q.executa();
        u.confirma();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO(m_membro.marcadores.insereInvalido, e);
        // Passed on so that a unit opened by the caller does not go ahead as if the row were
        // there. InsereInvalido is the one that absorbs it.
        throw;
    }
}

// ---------------------------------------------------------------- datasets

void TdmCopiaParte::AbreCandidatos(int)
{
    // The argument has no name and does not affect the result. An error is only logged, so the
    // caller has to look at the dataset to know whether it opened.
    try {
        m_candidatos.defineSql(kCandidatos.arg(m_membro.colunaNome));
        // A filter left by an earlier search would hide parties from the fresh list.
        m_candidatos.defineFiltrado(false);
        // An open dataset is read again, so parties registered since the last opening show up.
        if (m_candidatos.ativo())
            m_candidatos.reabre();
        else
            m_candidatos.abre();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO(m_membro.marcadores.abreCandidatos, e);
    }
}

void TdmCopiaParte::preparaCopias(const QString &sqNotaFiscal, int modo)
{
    // Only mode 1 restricts by key; any other value reads the whole table. The blank at the end of
    // the text separates it from ORDER BY.
    const QString onde = modo == 1 ? QStringLiteral("WHERE SQ_NOTA_FISCAL = :SQ_NOTA_FISCAL ") : QString();
    // Closed before its query is exchanged, and left closed: the caller sets the filter it wants
    // and then opens it.
    m_copias.fecha();
    m_copias.defineSql(QStringLiteral("SELECT * FROM %1 %2ORDER BY %3").arg(m_membro.tabela, onde, m_membro.colunaNome));
    // Drops the key of a previous call, which the query without a WHERE has no place for; the new
    // one is set after the text that names it.
    m_copias.limpaParametros();
    if (modo == 1)
        m_copias.defineParametro(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal);
}

void TdmCopiaParte::AbreCopias(const QString &sqNotaFiscal, int modo)
{
    // Failures are only logged here, so an empty or closed list does not prove that the invoice
    // has no copy; FiltraCopias raises them instead.
    try {
        preparaCopias(sqNotaFiscal, modo);
        // FiltraCopias leaves its filter switched on; without this, opening all copies would still
        // show just that invoice's.
        m_copias.defineFiltrado(false);
        m_copias.abre();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO(m_membro.marcadores.abreCopias, e);
    }
}

void TdmCopiaParte::FechaListas()
{
    m_candidatos.fecha();
    m_copias.fecha();
}

void TdmCopiaParte::FiltraCopias(const QString &sqNotaFiscal)
{
    // A failure is the caller's to handle, for all three members alike (the
    // recovery of an invoice must not go on without its parties).
    try {
        // Read from the base by the key too: the copies of every invoice of
        // a taxpayer's years are not read to keep one.
        preparaCopias(sqNotaFiscal, 1);
        // Set while the dataset is closed, so it holds from the first row on. It repeats the
        // condition of the query on the rows held in memory.
        m_copias.defineFiltro(dataset::ConjuntoDados::filtroIgual(QStringLiteral("SQ_NOTA_FISCAL"), sqNotaFiscal));
        m_copias.defineFiltrado(true);
        m_copias.abre();
    } catch (const std::exception &e) {
        VEK_LOG_ERRO(m_membro.marcadores.filtra, e);
        throw;
    }
}

QString TdmCopiaParte::LogradouroConcatenado(const QString &tipoLogradouro, const QString &logradouro,
                                            const QString &numero, const QString &bairro)
{
    // Only the street type and street are put in capitals: "Rua", "das Flores", "12" and "Centro"
    // give "RUA: DAS FLORES, Nº 12 - Centro".
    QString r = (tipoLogradouro + QStringLiteral(": ") + logradouro).toUpper();
    if (!numero.trimmed().isEmpty())
        r += QStringLiteral(", Nº ") + numero;
    if (!bairro.trimmed().isEmpty())
        r += QStringLiteral(" - ") + bairro;
    // Cuts from the end, so an overlong address loses its district first.
    return r.left(500);
}

void TdmCopiaParte::calculaEndereco(dataset::ConjuntoDados &c)
{
    try {
        // Runs for the dataset's current row through aoCalcularCampos. The four names must stay
        // among the columns of kCandidatos.
        c.defineValor(QStringLiteral("LOGRADOURO_CONCATENADO"),
                      LogradouroConcatenado(c.campo(QStringLiteral("TIPO_LOGRADOURO")).comoTexto(),
                                            c.campo(QStringLiteral("LOGRADOURO")).comoTexto(),
                                            c.campo(QStringLiteral("NUMERO")).comoTexto(),
                                            c.campo(QStringLiteral("BAIRRO")).comoTexto()));
    } catch (const std::exception &e) {
        // An error in one row's address is logged and goes no further, so it does not break the
        // reading of the list.
        VEK_LOG_ERRO(m_membro.marcadores.endereco, e);
    }
}

// ---------------------------------------------------------------- restore

bool TdmCopiaParte::Restaura(const LinhasPacote &linhas)
{
    // Only its existence is checked: the invoice module must be up before copies are restored.
    TdmNotaFiscal *nf = dmNotaFiscal();
    if (!nf)
        throw std::logic_error("dmNotaFiscal ainda não existe");
    namespace r = vek::restauracao;
    // The headers are in by now: their valid keys and this table's keys,
    // read once.
    const QSet<QString> validas = r::notasValidas(dm());
    // Keys already in the table. The set also takes in each row accepted below, so it goes on
    // matching what the unit will hold.
    QSet<QString> presentes =
        r::leChaves(dm(), QStringLiteral("SELECT SQ_NOTA_FISCAL FROM %1").arg(m_membro.tabela));
    // The table's rows are one step of the restore's unit, written in
    // blocks of rows.
    UnidadeTrabalho u(dm());
    const QStringList colunasCopia = colunas();
    // The key comes first, then colunas(); each row below must list its values in exactly this
    // order.
    const auto insercao = db::LoteComandos::insercao(u.transacao(), m_membro.tabela,
                                                     QStringList{QStringLiteral("SQ_NOTA_FISCAL")} + colunasCopia);
    // Runs parallel to the rows of the batch, so the index from linhaComErro() finds the invoice.
    // value() gives an empty text for an index outside the list, so the log entry itself cannot
    // fail.
    QStringList numeros; // of the rows given to the batch, for its error
    auto falhou = [&](const std::exception &e) {
        VEK_LOG_ERRO(m_membro.marcadores.insere, QStringLiteral("Nota: ") + numeros.value(insercao->linhaComErro()) +
                                                     QStringLiteral(" - ") + QString::fromUtf8(e.what()));
    };
    qint64 feitas = 0;
    for (const LinhaPacote &l : linhas) {
        // Counts each row of the packet, including those skipped below, so the progress reaches
        // the full size.
        backup::AvancaLinhas(feitas++, linhas.size());
        // Declared before `nota`, which receives its address below, so it outlives that pointer. A
        // fresh object per row keeps values from leaking into the next.
        TRemetDestinTransp parte;
        // The packet row is turned back into a party so that valoresCopia can map it, as it does
        // for Edita and Insere; the way to the columns is thus the same for a restored row.
        parte.setDescRemetDestinTransp(texto(l, m_membro.colunaNome));
        parte.setCpfCnpj(texto(l, QStringLiteral("CPF_CNPJ")));
        parte.setInscEstadual(texto(l, QStringLiteral("IE")));
        parte.setTipoLogradouro(texto(l, QStringLiteral("TIPO_LOGRADOURO")));
        parte.setLogradouro(texto(l, QStringLiteral("LOGRADOURO")));
        // Number and municipality code are integers in the party, so they are converted here
        // rather than carried as text.
        parte.setNumero(int(l.value(QStringLiteral("NUMERO")).inteiro()));
        parte.setCodTipoComplemento1(texto(l, QStringLiteral("COD_TIPO_COMPLEMENTO1")));
        parte.setCodTipoComplemento2(texto(l, QStringLiteral("COD_TIPO_COMPLEMENTO2")));
        parte.setCodTipoComplemento3(texto(l, QStringLiteral("COD_TIPO_COMPLEMENTO3")));
        parte.setCodTipoComplemento4(texto(l, QStringLiteral("COD_TIPO_COMPLEMENTO4")));
        parte.setCodTipoComplemento5(texto(l, QStringLiteral("COD_TIPO_COMPLEMENTO5")));
        parte.setCodTipoComplemento6(texto(l, QStringLiteral("COD_TIPO_COMPLEMENTO6")));
        parte.setDescComplemento1(texto(l, QStringLiteral("DESC_COMPLEMENTO1")));
        parte.setDescComplemento2(texto(l, QStringLiteral("DESC_COMPLEMENTO2")));
        parte.setDescComplemento3(texto(l, QStringLiteral("DESC_COMPLEMENTO3")));
        parte.setDescComplemento4(texto(l, QStringLiteral("DESC_COMPLEMENTO4")));
        parte.setDescComplemento5(texto(l, QStringLiteral("DESC_COMPLEMENTO5")));
        parte.setDescComplemento6(texto(l, QStringLiteral("DESC_COMPLEMENTO6")));
        parte.setBairro(texto(l, QStringLiteral("BAIRRO")));
        parte.setDistrito(texto(l, QStringLiteral("DISTRITO")));
        parte.setCep(texto(l, QStringLiteral("CEP")));
        parte.setCodMunicipio(int(l.value(QStringLiteral("COD_MUNICIPIO")).inteiro()));
        parte.setDescMunicipio(texto(l, QStringLiteral("DESC_MUNICIPIO")));
        parte.setSiglaUF(texto(l, QStringLiteral("SIGLA_UF")));
        parte.setDescPais(texto(l, QStringLiteral("DESC_PAIS")));
        parte.setFoneFax(texto(l, QStringLiteral("FONE_FAX")));
        parte.setCodEmitente(texto(l, QStringLiteral("COD_EMITENTE")));
        parte.setCodRemetDestTransp(texto(l, QStringLiteral("COD_REMET_DEST_TRANSP")));
        parte.setTipoIdentificacao(texto(l, QStringLiteral("DESC_TIPO_IDENTIFICACAO")));

        // Holds just what valoresCopia reads from an invoice: number, series, vehicle and, through
        // parteDe, the party.
        TNotaFiscal nota;
        const QString sq = texto(l, QStringLiteral("SQ_NOTA_FISCAL"));
        nota.setSqNotaFiscal(sq);
        nota.setNumeroNota(texto(l, QStringLiteral("NUMERO_NOTA")));
        nota.setSerieNota(texto(l, QStringLiteral("SERIE_NOTA")));
        if (m_membro.veiculo) {
            nota.setTranspPlaca(texto(l, QStringLiteral("PLACA_VEICULO")));
            nota.setTranspRenavam(texto(l, QStringLiteral("RENAVAN_VEICULO")));
        }
        // Must set the same role that parteDe reads; otherwise the row would be written with an
        // empty party.
        switch (m_membro.papel) {
        case Papel::Remetente: nota.setRemetente(&parte); break;
        case Papel::Destinatario: nota.setDestinatario(&parte); break;
        case Papel::Transportador: nota.setTransportador(&parte); break;
        }
        // Three conditions: the key is not in the table yet, the row has a number, and a valid
        // header has this same number and key together. A copy whose header has status 7, or whose
        // number differs from the header's, is skipped without a log entry.
        if (!presentes.contains(r::chave({sq})) && !nota.NumeroNota().isEmpty() &&
            validas.contains(r::chave({nota.NumeroNota(), sq}))) {
            const auto valores = valoresCopia(m_membro, nota, parteDe(nota));
            // Starts with the key, to match the column list of the batch; the loop adds the rest
            // in the order of colunas().
            QList<db::Valor> linha{sq};
            for (const QString &c : colunasCopia)
                linha << valores.value(c);
            // Added before the row goes to the batch, because adiciona may already fail while
            // writing a block, and the error text then looks this number up.
            numeros << nota.NumeroNota();
            try {
                insercao->adiciona(std::move(linha));
            } catch (const std::exception &e) {
                falhou(e);
                // Passed on, so the unit is not confirmed and the rows of this table do not stay
                // half restored.
                throw;
            }
            // Stops a second row with the same key later in the packet: the first one wins and the
            // repeat is skipped.
            presentes.insert(r::chave({sq}));
        }
    }
    try {
        // Writes the rows still waiting in the last block, so it must come before confirma(). An
        // error here may belong to a row given much earlier, which is why its index is asked from
        // the batch.
        insercao->termina();
    } catch (const std::exception &e) {
        falhou(e);
        throw;
    }
    u.confirma();
    // True also when every row was skipped; a failure reaches the caller as an exception, never as
    // false.
    return true;
}
