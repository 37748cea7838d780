/*
 * Builds a filled Firebird database for benchmarks and offers helpers that time an external tool
 * and read this process's memory use. criaBaseMedida runs the steps in a fixed order: create the
 * file, insert invoices, insert registered parties and products, stamp checksums, sweep. The fill
 * steps share no connection; each opens its own on the same path and sees the earlier rows only
 * because they were committed. Bulk rows are generated inside the engine by EXECUTE BLOCK loops,
 * so no row travels from the client. The memory helpers read Linux's /proc and do not touch the
 * database.
 */
#include "BaseMedida.h"
#include "app/ModulosDados.h"
#include "core/SenhaBanco.h"
#include "core/UnidadeTrabalho.h"
#include "invoices/ChavesRestauracao.h"
#include "invoices/VEKdmItensNota.h"
#include "invoices/VEKdmNotaFiscal.h"
#include "platform/db/AmbienteFirebird.h"
#include "platform/db/Conexao.h"
#include "resources/BancoNovo.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>
#include <cstdlib>

using namespace vek;

namespace bench {

namespace {

// Runs one statement in a transaction of its own, so a whole EXECUTE BLOCK fill is committed at
// once.
void executa(db::Conexao &c, const QString &sql)
{
    auto t = c.iniciaTransacao();
    c.executaDireto(sql, *t);
    t->commit();
}

// One emitter and `n` transmitted invoices with one item and three copies each.
void preenche(const QString &banco, int n)
{
    auto c = db::Conexao::abre({.banco = banco});
    executa(*c, QStringLiteral(
        "INSERT INTO EMITENTE (COD_EMITENTE, COD_TIPO_EMITENTE, DESC_EMITENTE, CPF_CNPJ, INSC_ESTADUAL, "
        "COD_UNID_ADM, ATUALIZADO_ONLINE, DESC_RESPONSAVEL, CPF_RESPONSAVEL) VALUES ('E1', 2, "
        "'EMITENTE DE MEDIDA', '11222333000181', '123456789', '101', 1, 'RESPONSÁVEL', '52998224725')"));
    const QString copia = QStringLiteral(
        "INSERT INTO %1 (SQ_NOTA_FISCAL, NUMERO_NOTA, SERIE_NOTA, %2, CPF_CNPJ, COD_EMITENTE, LOGRADOURO, "
        "NUMERO, BAIRRO, CEP, COD_MUNICIPIO, DESC_MUNICIPIO, SIGLA_UF) VALUES (:SQ, :NUM, '1', "
        "'PARTE DA NOTA ' || :I, '11444777000161', 'E1', 'DAS FLORES', 10, 'CENTRO', '12345678', 46, "
        "'VILA VELMORA', 'QK'); ");
    // The same generated SQ and NUM go into the header, the item and the three copies, which ties
    // them together; the 7th invoice gets number 000000007. The first arg fills %1 with the count,
    // then the three-argument arg puts the copies into %2 to %4 in one pass. With n = 0 the loop
    // never runs and only the emitter is left.
    executa(*c, QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE SQ VARCHAR(40); DECLARE NUM VARCHAR(9); BEGIN "
        "WHILE (I <= %1) DO BEGIN "
        "SQ = UUID_TO_CHAR(GEN_UUID()); NUM = LPAD(:I, 9, '0'); "
        "INSERT INTO NOTA_FISCAL (SQ_NOTA_FISCAL, NUMERO_NOTA, SERIE_NOTA, COD_EMITENTE, COD_CFOP, COD_STATUS, "
        "DATA_EMISSAO, DATA_SAIDA_ENTRADA, DESC_CFOP, DESC_TIPO_REQUERENTE, NATUREZA_OPER, TIPO_NOTA, TRANSP_TIPO, "
        "VLR_TOTAL_VEK, VERSAO) VALUES (:SQ, :NUM, '1', 'E1', 5101, 5, CURRENT_DATE, CURRENT_DATE, 'VENDA', "
        "'PESSOA JURÍDICA INSCRITA EM VELMORA', 'VENDA', 'SAÍDA', 'PRÓPRIO', 10, '1.04.01'); "
        "INSERT INTO NF_ITENS_NOTA (SQ_NOTA_FISCAL, NUMERO_NOTA, SERIE_NOTA, ITEM_NOTA, COD_GRUPO, DESC_ITEM, "
        "COD_ORIGEM, SIGLA_UND, QUANTIDADE_ITEM, VLR_UNIT_ITEM, VLR_TOTAL_ITEM, COD_CST) VALUES (:SQ, :NUM, '1', "
        "1, 1, 'PRODUTO DE MEDIDA', 0, 'UN', 1, 10, 10, 41); %2 %3 %4"
        "I = I + 1; END END")
                    .arg(n)
                    .arg(copia.arg(QStringLiteral("NF_REMETENTE"), QStringLiteral("DESC_REMETENTE")),
                         copia.arg(QStringLiteral("NF_DESTINATARIO"), QStringLiteral("DESC_DESTINATARIO")),
                         copia.arg(QStringLiteral("NF_TRANSPORTADOR"), QStringLiteral("DESC_TRANSPORTADOR"))));
}

// Registered parties with their addresses, and products.
void cadastra(const QString &banco, const Cadastros &k)
{
    auto c = db::Conexao::abre({.banco = banco});
    // C joins each party to its address: it is COD_REMET_DEST_TRANSP in one table and COD_USUARIO
    // in the other. Every tenth party gets type 2, so 25 parties give two of type 2 (the 10th and
    // 20th) and 23 of type 1. The rows refer to emitter E1, which preenche inserts.
    if (k.partes > 0)
        executa(*c, QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; DECLARE C VARCHAR(40); BEGIN "
            "WHILE (I <= %1) DO BEGIN C = UUID_TO_CHAR(GEN_UUID()); "
            "INSERT INTO REMET_DESTIN_TRANSP (COD_EMITENTE, COD_REMET_DEST_TRANSP, COD_TIPO_CADASTRADO, "
            "DESC_TIPO_IDENTIFICACAO, CPF_CNPJ, DESC_REMET_DESTIN_TRANSP) VALUES ('E1', :C, "
            "IIF(MOD(:I, 10) = 0, 2, 1), 'PESSOA JURÍDICA INSCRITA EM VELMORA', '11444777000161', "
            "'PARTE CADASTRADA ' || LPAD(:I, 5, '0')); "
            "INSERT INTO LOGRADOURO (COD_USUARIO, COD_EMITENTE, COD_TIPO_LOGRADOURO, DESC_LOGRADOURO, NUMERO, "
            "DESC_BAIRRO, COD_MUNICIPIO, COD_UF, COD_PAIS, CEP) VALUES (:C, 'E1', 1, 'DAS FLORES', 10, 'CENTRO', "
            "46, 14, 276, '12345678'); "
            "I = I + 1; END END").arg(k.partes));
    // Product codes start just above 100000, so the third product is 100003.
    if (k.produtos > 0)
        executa(*c, QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
            "INSERT INTO PRODUTOS (COD_GRUPO, COD_PRODUTO, DESC_PRODUTO, DESC_GRUPO) VALUES (1, 100000 + :I, "
            "'PRODUTO CADASTRADO ' || LPAD(:I, 5, '0'), 'GRUPO'); I = I + 1; END END").arg(k.produtos));
}

// As a year of the program's own invoices holds them: every header and item
// with its checksum, every header with its parties' names.
void carimba(const QString &banco)
{
    namespace r = vek::restauracao;
    {
        // The program writes its whole numbers through its objects: zero
        // where the fill above left null.
        auto c = db::Conexao::abre({.banco = banco});
        auto t = c->iniciaTransacao();
        // The columns come from the system tables, so a new whole-number column is covered without
        // changing this block. The scale test leaves out NUMERIC and DECIMAL columns, which are
        // also stored as integers.
        c->executaDireto(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE T VARCHAR(63); DECLARE C VARCHAR(63); BEGIN "
            "FOR SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF "
            "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "WHERE RF.RDB$RELATION_NAME IN ('NOTA_FISCAL', 'NF_ITENS_NOTA') AND F.RDB$FIELD_TYPE IN (7, 8, 16) "
            "AND COALESCE(F.RDB$FIELD_SCALE, 0) = 0 INTO :T, :C DO "
            "EXECUTE STATEMENT 'UPDATE ' || T || ' SET ' || C || ' = 0 WHERE ' || C || ' IS NULL'; END"), *t);
        t->commit();
    }
    // The modules are not given banco: which database they work on is settled outside this
    // function, and it has to be the one just filled.
    ModulosDados m;
    // Comes before the checksums, as does the zero fill: a later change to a column that a
    // checksum covers would leave it stale.
    dmNotaFiscal()->AtualizaPartesNotas();
    UnidadeTrabalho u(m.dm);
    r::gravaChecksums(u.transacao(), QStringLiteral("NOTA_FISCAL"), TdmNotaFiscal::SelecaoURXCRC(),
                      {QStringLiteral("SQ_NOTA_FISCAL")},
                      r::leChaves(m.dm, QStringLiteral("SELECT SQ_NOTA_FISCAL FROM NOTA_FISCAL")));
    // Items need ITEM_NOTA in the key besides the invoice's; both checksum passes share one unit
    // of work, confirmed once at the end.
    r::gravaChecksums(u.transacao(), QStringLiteral("NF_ITENS_NOTA"), TdmItensNota::SelecaoURXCRC(),
                      {QStringLiteral("SQ_NOTA_FISCAL"), QStringLiteral("ITEM_NOTA")},
                      r::leChaves(m.dm, QStringLiteral("SELECT SQ_NOTA_FISCAL, ITEM_NOTA FROM NF_ITENS_NOTA")));
    u.confirma();
}

// Value of one "name: number kB" line in MB: 204800 kB gives 200. Returns 0 when the file can't be
// opened or has no such line.
double campoStatus(const char *nome)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The colon makes the whole field name match, not just its beginning.
    const QByteArray prefixo = QByteArray(nome) + ':';
    for (const QByteArray &l : f.readAll().split('\n')) {
        if (l.startsWith(prefixo))
            return l.mid(prefixo.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

} // namespace

void criaBaseMedida(const QString &banco, int notas, const Cadastros &cadastros)
{
    QElapsedTimer t;
    t.start();
    recursos::criaBanco(banco);
    // Filled without forced writes (not measured), then as the program runs it.
    const db::ParametrosConexao administrador{banco, usuarioAdministradorBanco(), senhaAdministradorBanco(), {}};
    // Forced writes are a setting of the database file, not of a connection, so this holds for
    // every connection the fill opens until it is turned on again.
    db::defineEscritaForcada(administrador, false);
    preenche(banco, notas);
    cadastra(banco, cadastros);
    carimba(banco);
    // The old row versions of those updates collected now, as a database in
    // use has them collected by the time it is measured.
    rodaFerramenta(QStringLiteral("gfix"), {QStringLiteral("-sweep"), banco});
    db::defineEscritaForcada(administrador, true);
    // The time covers creation, fill, checksums and sweep.
    std::printf("%d notas geradas em %.1f s\n", notas, t.elapsed() / 1000.0);
    std::fflush(stdout);
}

// Runs a tool to its end and returns the elapsed milliseconds, process start included. The
// administrator's login goes through the environment, so callers pass no credentials among the
// arguments.
qint64 rodaFerramenta(const QString &programa, const QStringList &argumentos)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), usuarioAdministradorBanco());
    env.insert(QStringLiteral("ISC_PASSWORD"), senhaAdministradorBanco());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    // Waits without a time limit. A tool that can't start or returns non-zero ends the whole
    // program, so callers have no failure to check; the merged channels put its error text in the
    // message.
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s falhou: %s\n", qPrintable(programa), p.readAll().constData());
        std::exit(1);
    }
    return t.elapsed();
}

double memoriaResidenteMb() { return campoStatus("VmRSS"); }

double picoMemoriaMb() { return campoStatus("VmHWM"); }

void zeraPicoMemoria()
{
    // "5" resets the peak resident size (VmHWM) to the current one.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // When the file can't be opened nothing is reset, and picoMemoriaMb goes on giving the earlier
    // peak.
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace bench
