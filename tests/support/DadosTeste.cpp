/*
 * Writes test rows and runs ad hoc SQL over one attachment that is opened on demand. The insert
 * methods take a struct of defaults, make up the codes and dates left empty, and return the key or
 * numbers written, so an emitter's code can be passed on to parties, number batches and invoices.
 * Writing methods end with an explicit commit, while valor() and coluna() call none. Every
 * statement gets its transaction from conexao(), so a call after desconecta() attaches again.
 */
#include "DadosTeste.h"
#include "ProgramaTeste.h"
#include "core/Relogio.h"
#include "platform/db/Consulta.h"
#include <QUuid>

using vek::db::Consulta;
using vek::db::Valor;

namespace {

// Binds each entry under its map key, written without the colon: "COD" fills :COD. An empty map
// binds nothing, which suits a statement without parameters.
void defineTodos(Consulta &q, const DadosTeste::Parametros &parametros)
{
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
        q.define(it.key(), it.value());
}

// Makes an optional text NULL in the row when it is empty, instead of storing an empty string.
Valor textoOuNulo(const QString &s) { return s.isEmpty() ? Valor() : Valor(s); }

} // namespace

// Takes only the database path and keeps no reference. The file lies in the temporary folder of
// the ProgramaTeste, which is removed with it, so that object should outlive the fixture's use.
DadosTeste::DadosTeste(const ProgramaTeste &programa) : DadosTeste(programa.banco()) {}

// Attaches at once rather than at the first statement; the reference returned by conexao() is not
// needed here.
DadosTeste::DadosTeste(const QString &banco) : m_banco(banco) { conexao(); }

vek::db::Conexao &DadosTeste::conexao()
{
    // The pointer is empty before the first use and after desconecta(). The object stays owned by
    // the fixture, so a reference obtained earlier must not be used once desconecta() has run.
    if (!m_conexao) {
        vek::db::ParametrosConexao p;
        p.banco = m_banco;
        m_conexao = vek::db::Conexao::abre(p);
    }
    return *m_conexao;
}

DadosTeste::~DadosTeste() = default;

// The hyphens stay, so a code has 36 characters. QUuid writes its hex digits in lower case, hence
// the toUpper().
QString DadosTeste::novoGuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Width 9, base 10, filled with zeros: 42 gives 000000042. The width is a minimum, so a number of
// ten digits comes out whole, not cut.
QString DadosTeste::numero9(qint64 n) { return QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0')); }

void DadosTeste::executa(const QString &sql, const Parametros &parametros)
{
    // Each call is a transaction of its own, so two calls in a row are not undone together.
    auto t = conexao().iniciaTransacao();
    {
        // The inner block ends the query's life before the commit; keep that order when adding
        // steps.
        Consulta q(*t, sql);
        defineTodos(q, parametros);
        q.executa();
    }
    t->commit();
}

Valor DadosTeste::valor(const QString &sql, const Parametros &parametros)
{
    // Declared before the query, so the query is destroyed first. No commit is called here: a
    // statement whose changes must stay belongs in executa().
    auto t = conexao().iniciaTransacao();
    Consulta q(*t, sql);
    defineTodos(q, parametros);
    q.executa();
    // Only the first row is fetched, however many the statement yields.
    return q.proxima() ? q.valor(0) : Valor();
}

QStringList DadosTeste::coluna(const QString &sql, const Parametros &parametros)
{
    auto t = conexao().iniciaTransacao();
    Consulta q(*t, sql);
    defineTodos(q, parametros);
    q.executa();
    // Stays empty when the statement yields no row, so the size of the list is the number of rows.
    QStringList r;
    while (q.proxima())
        r << q.valor(0).texto();
    return r;
}

qint64 DadosTeste::conta(const QString &tabela, const QString &condicao)
{
    // Both arguments go into the SQL as they are and nothing is bound, so condicao is a bare
    // condition without WHERE and without named parameters: "COD_STATUS = 2" becomes " WHERE
    // COD_STATUS = 2". COUNT(*) yields a row even for an empty table, so the result is then 0.
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + tabela;
    if (!condicao.isEmpty())
        sql += QStringLiteral(" WHERE ") + condicao;
    return valor(sql).inteiro();
}

QString DadosTeste::emitente() { return emitente(Emitente{}); }

QString DadosTeste::emitente(const Emitente &e)
{
    // Settled before the insert because the same code is both stored and returned.
    const QString codigo = e.codigo.isEmpty() ? novoGuid() : e.codigo;
    // The two state registrations and the e-mail become NULL when empty; the other texts are
    // stored as given, even when empty. With the defaults only the e-mail is NULL.
    executa(QStringLiteral(
                "INSERT INTO EMITENTE (COD_EMITENTE, COD_TIPO_EMITENTE, DESC_EMITENTE, CPF_CNPJ, INSC_ESTADUAL, "
                "INSC_ESTADUAL_MATRIZ, EMAIL, COD_UNID_ADM, DESC_UNID_ADM, SIGLA_UNID_ADM, MUNICIPIO_UNID_ADM, "
                "ATUALIZADO_ONLINE, DESC_RESPONSAVEL, CPF_RESPONSAVEL) VALUES (:COD, :TIPO, :NOME, :DOC, :IE, "
                ":IEM, :EMAIL, :CUA, :DUA, :SUA, :MUA, :ONLINE, :RESP, :CPFRESP)"),
            {{"COD", codigo},
             {"TIPO", e.tipo},
             {"NOME", e.nome},
             {"DOC", e.cpfCnpj},
             {"IE", textoOuNulo(e.inscEstadual)},
             {"IEM", textoOuNulo(e.inscEstadualMatriz)},
             {"EMAIL", textoOuNulo(e.email)},
             {"CUA", e.codUnidAdm},
             {"DUA", e.descUnidAdm},
             {"SUA", e.siglaUnidAdm},
             {"MUA", e.municipioUnidAdm},
             {"ONLINE", e.atualizadoOnline},
             {"RESP", e.responsavel},
             {"CPFRESP", e.cpfResponsavel}});
    return codigo;
}

// Runs up to two statements, each committed by executa(), so the party's row is already stored
// when the address is inserted and remains if that second insert fails.
QString DadosTeste::parte(const Parte &p)
{
    const QString codigo = p.codigo.isEmpty() ? novoGuid() : p.codigo;
    executa(QStringLiteral("INSERT INTO REMET_DESTIN_TRANSP (COD_EMITENTE, COD_REMET_DEST_TRANSP, "
                           "COD_TIPO_CADASTRADO, DESC_TIPO_IDENTIFICACAO, CPF_CNPJ, INSC_ESTADUAL, "
                           "DESC_REMET_DESTIN_TRANSP) VALUES (:EMIT, :COD, :TIPO, :IDENT, :DOC, :IE, :NOME)"),
            {{"EMIT", p.codEmitente},
             {"COD", codigo},
             {"TIPO", p.tipoCadastrado},
             {"IDENT", p.identificacao},
             {"DOC", p.cpfCnpj},
             {"IE", textoOuNulo(p.inscEstadual)},
             {"NOME", p.nome}});
    // The address is tied to the party by COD_USUARIO, which receives the party's code, made up or
    // given. A numero without a value is stored as NULL, not as 0.
    if (p.comEndereco)
        executa(QStringLiteral("INSERT INTO LOGRADOURO (COD_USUARIO, COD_EMITENTE, COD_TIPO_LOGRADOURO, "
                               "DESC_LOGRADOURO, NUMERO, DESC_BAIRRO, COD_MUNICIPIO, COD_UF, COD_PAIS, CEP) "
                               "VALUES (:COD, :EMIT, :TIPO, :RUA, :NUM, :BAIRRO, :MUN, :UF, :PAIS, :CEP)"),
                {{"COD", codigo},
                 {"EMIT", p.codEmitente},
                 {"TIPO", p.tipoLogradouro},
                 {"RUA", p.logradouro},
                 {"NUM", p.numero ? Valor(*p.numero) : Valor()},
                 {"BAIRRO", p.bairro},
                 {"MUN", p.municipio},
                 {"UF", p.uf},
                 {"PAIS", p.pais},
                 {"CEP", p.cep}});
    return codigo;
}

QStringList DadosTeste::numeros(const Numeros &n)
{
    // Read once for the whole batch, so its rows share one date. The program's clock is used, so a
    // RelogioFixo in force decides the day.
    const QDate data = n.dataSolicitacao.isValid() ? n.dataSolicitacao : vek::hoje();
    QStringList escritos;
    auto t = conexao().iniciaTransacao();
    {
        // Prepared once and bound again for each number. :DATA occurs twice, so one define() fills
        // both the request and the change date.
        Consulta q(*t, QStringLiteral("INSERT INTO SEQUENCIA_NUMERICA (NUMERO_NOTA, SERIE_NOTA, COD_EMITENTE, "
                                      "VERSAO, COD_STATUS, DATA_SOLICITACAO, DATA_ALTERACAO, "
                                      "SEQUENCIA_NUMERICA_GUID) VALUES (:NUM, :SERIE, :EMIT, :VERSAO, :STATUS, "
                                      ":DATA, :DATA, :LOTE)"));
        // Both ends are included: 1 to 10 writes ten rows, 000000001 to 000000010. With primeiro
        // above ultimo nothing is written and the returned list is empty.
        for (int i = n.primeiro; i <= n.ultimo; ++i) {
            const QString numero = numero9(i);
            q.define("NUM", numero)
                .define("SERIE", n.serie)
                .define("EMIT", n.codEmitente)
                .define("VERSAO", n.versao)
                .define("STATUS", n.status)
                .define("DATA", data)
                .define("LOTE", n.lote);
            q.executa();
            escritos << numero;
        }
    }
    // One commit covers the whole batch, after the query has gone out of scope.
    t->commit();
    return escritos;
}

// Writes the header, then the items, then the party copies, all under the same key and in one
// transaction, so other connections never see an invoice without its parts.
QString DadosTeste::nota(const Nota &n)
{
    const QString chave = n.chave.isEmpty() ? novoGuid() : n.chave;
    const QDate emissao = n.emissao.isValid() ? n.emissao : vek::hoje();
    const Valor numero = textoOuNulo(n.numero);
    // A draft has neither number nor series: with numero empty, the default serie "1" is ignored
    // and both columns are NULL, here and in the items and copies.
    const Valor serie = n.numero.isEmpty() ? Valor() : Valor(n.serie);
    auto t = conexao().iniciaTransacao();
    {
        Consulta q(*t, QStringLiteral(
                           "INSERT INTO NOTA_FISCAL (SQ_NOTA_FISCAL, NUMERO_NOTA, SERIE_NOTA, COD_EMITENTE, "
                           "COD_CFOP, COD_STATUS, DATA_EMISSAO, DATA_SAIDA_ENTRADA, DESC_CFOP, DESC_TIPO_CIRC, "
                           "DESC_TIPO_REQUERENTE, NATUREZA_OPER, TIPO_NOTA, TRANSP_TIPO, NUMERO_IMPRESSAO, "
                           "VLR_TOTAL_PROD_PREST, VLR_TOTAL_VEK, VERSAO, DESC_REMETENTE, DESC_DESTINATARIO, "
                           "DESC_TRANSPORTADOR) VALUES (:SQ, :NUM, :SERIE, :EMIT, 5101, :STATUS, :DATA, :DATA, "
                           "'VENDA DE PRODUÇÃO DO ESTABELECIMENTO', 'INTERNA', 'PESSOA JURÍDICA INSCRITA EM "
                           "VELMORA', 'VENDA', 'SAÍDA', 'PRÓPRIO', 0, :TOTAL, :TOTAL, '1.04.01', :REM, :DEST, "
                           ":TRANSP)"));
        // The total follows the item count at 10 per item, held with four decimals: 2 items give
        // 200000, that is 20.0000. One define() fills both total columns, as it does both dates.
        // Without copies the three party names in the header are NULL as well.
        q.define("SQ", chave)
            .define("NUM", numero)
            .define("SERIE", serie)
            .define("EMIT", n.codEmitente)
            .define("STATUS", n.status)
            .define("DATA", emissao)
            .define("TOTAL", vek::db::Decimal{qint64(n.itens) * 100000, 4})
            .define("REM", n.copias ? Valor(n.remetente) : Valor())
            .define("DEST", n.copias ? Valor(n.destinatario) : Valor())
            .define("TRANSP", n.copias ? Valor(n.transportador) : Valor());
        q.executa();
    }
    if (n.itens > 0) {
        // Each item is one unit at 10, so the items add up to the header's total. Changing the
        // price here means changing the factor there too.
        Consulta q(*t, QStringLiteral("INSERT INTO NF_ITENS_NOTA (SQ_NOTA_FISCAL, NUMERO_NOTA, SERIE_NOTA, "
                                      "ITEM_NOTA, COD_GRUPO, DESC_ITEM, COD_ORIGEM, SIGLA_UND, QUANTIDADE_ITEM, "
                                      "VLR_UNIT_ITEM, VLR_TOTAL_ITEM, COD_CST, COD_ALIQ_ICMS_ITEM, "
                                      "COD_BS_CALC_REDUZ_ITEM, COD_CRED_PRESUMIDO_ITEM) VALUES (:SQ, :NUM, :SERIE, "
                                      ":ITEM, 1, :DESC, 0, 'UN', 1, 10, 10, 41, 52, 53, 54)"));
        // Items are numbered from 1, and the number also goes into the description to tell them
        // apart.
        for (int i = 1; i <= n.itens; ++i) {
            q.define("SQ", chave)
                .define("NUM", numero)
                .define("SERIE", serie)
                .define("ITEM", i)
                .define("DESC", QStringLiteral("PRODUTO %1 DE TESTE").arg(i));
            q.executa();
        }
    }
    if (n.copias) {
        // Table and column names cannot be bound as parameters, so they are pasted into the SQL
        // from these fixed literals; the names of the parties are bound as values.
        const struct {
            const char *tabela;
            const char *colunaNome;
            QString nome;
        } copias[] = {{"NF_REMETENTE", "DESC_REMETENTE", n.remetente},
                      {"NF_DESTINATARIO", "DESC_DESTINATARIO", n.destinatario},
                      {"NF_TRANSPORTADOR", "DESC_TRANSPORTADOR", n.transportador}};
        for (const auto &c : copias) {
            // The three copies share one document number and address and differ in the name alone.
            // The query is made anew in each pass because the table changes.
            Consulta q(*t, QStringLiteral("INSERT INTO %1 (SQ_NOTA_FISCAL, NUMERO_NOTA, SERIE_NOTA, %2, CPF_CNPJ, "
                                          "TIPO_LOGRADOURO, LOGRADOURO, NUMERO, BAIRRO, CEP, COD_MUNICIPIO, "
                                          "DESC_MUNICIPIO, SIGLA_UF, DESC_PAIS, COD_EMITENTE) VALUES (:SQ, :NUM, "
                                          ":SERIE, :NOME, '11444777000161', 'RUA', 'DAS FLORES', 10, 'CENTRO', "
                                          "'12345678', 46, 'VILA VELMORA', 'QK', 'BRASIL', :EMIT)")
                                 .arg(QLatin1String(c.tabela), QLatin1String(c.colunaNome)));
            q.define("SQ", chave).define("NUM", numero).define("SERIE", serie).define("NOME", c.nome).define(
                "EMIT", n.codEmitente);
            q.executa();
        }
    }
    t->commit();
    return chave;
}
