// The schema upgrades of the main data module and the run that chains them.
#include "AtualizacaoBase.h"

#include "Relogio.h"
#include "VEKDatamodulePrincipal.h"
#include "VEKUtils.h"
#include "VEKdmParamentros.h"
#include "VEKdmUsuarios.h"
#include "VersaoBase.h"
#include "log/Log.h"
#include "platform/db/Conexao.h"
#include "platform/db/Script.h"
#include "resources/BancoNovo.h"

#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>

#include <stdexcept>

using namespace vek;

namespace vek::atualizacao {

namespace {

// The refresh routines handed in through defineRecalculos. They are tested for being set before
// use, and a step that needs a missing one fails with an exception.
Recalculos g_recalculos;

QString versaoPrograma(TdmPrincipal &dm) { return dm.ConfigApp().Versao(); }

using Parametros = QList<std::pair<QString, db::Valor>>;

// One statement inside the transaction that is open.
void executaNaTransacao(TdmPrincipal &dm, const QString &sql, const Parametros &parametros = {})
{
    ConsultaPrincipal q(dm, sql);
    for (const auto &[nome, valor] : parametros)
        q.define(nome, valor);
    q.executa();
}

// One statement in a transaction of its own (any transaction left open is
// rolled back first, as every start of the program's transaction does).
void executaSozinho(TdmPrincipal &dm, const QString &sql, const Parametros &parametros = {})
{
    // An exception leaves this function with the transaction still open; the step or routine that
    // called it cancels the transaction in its own catch block.
    dm.IniciaTransacao();
    executaNaTransacao(dm, sql, parametros);
    dm.ConfirmaTransacao();
}

bool existeLinha(TdmPrincipal &dm, const QString &sql, const Parametros &parametros)
{
    ConsultaPrincipal q(dm, sql);
    for (const auto &[nome, valor] : parametros)
        q.define(nome, valor);
    q.executa();
    return q.proxima();
}

// Declared length of a character column (0 when the column is absent).
qint64 tamanhoCampo(TdmPrincipal &dm, const QString &tabela, const QString &campo)
{
    // In Firebird's catalogue a column points to a domain, and the length is stored there. It
    // counts characters, not bytes, so it can be compared with the n of VARCHAR(n). The names are
    // compared as given, so callers pass them in upper case. A null length, as for a non-character
    // column, also reads as 0.
    ConsultaPrincipal q(dm, QStringLiteral("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R "
                                           "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                                           "WHERE R.RDB$RELATION_NAME = :TABELA AND R.RDB$FIELD_NAME = :CAMPO"));
    q.define(QStringLiteral("TABELA"), tabela).define(QStringLiteral("CAMPO"), campo);
    q.executa();
    return q.proxima() && !q.valor(0).ehNulo() ? q.valor(0).inteiro() : 0;
}

bool existeStatus(TdmPrincipal &dm, int codigo)
{
    return existeLinha(dm, QStringLiteral("SELECT 1 FROM STATUS WHERE COD_STATUS = :COD"), {{"COD", codigo}});
}

bool existeParametro(TdmPrincipal &dm, const QString &campo)
{
    return existeLinha(dm, QStringLiteral("SELECT 1 FROM PARAMETROS WHERE CAMPO = :CAMPO"), {{"CAMPO", campo}});
}

// Value stored, or inserted when the row is absent.
void gravaParametro(TdmPrincipal &dm, const QString &campo, const QString &valor)
{
    // Serves parameters that an older database may not have yet, such as PrimeiroExpurgoBase in
    // the step to 1.04.00. The insert path calls GravaURXCRCParametros once the row is there.
    if (existeParametro(dm, campo))
        dmParamentros()->AtualizaParametro(campo, valor);
    else {
        dmParamentros()->InsereParametro(campo, valor);
        dmParamentros()->GravaURXCRCParametros();
    }
}

void gravaVersao(TdmPrincipal &dm, const QString &versao)
{
    // Both parameters take the same value; writing just one of them would leave the two in
    // disagreement.
    gravaParametro(dm, QStringLiteral("Versao"), versao);
    gravaParametro(dm, QStringLiteral("VersaoSistemaNoOnline"), versao);
}

// The common shape of a step: the parameters loaded first, the body, the
// target version written when the loaded version is the source. A failure
// rolls back, writes back the version given (steps 7 and 8) and logs.
bool passo(TdmPrincipal &dm, const QString &origem, const QString &destino, const char *guid,
           const std::function<void(TParametros &)> &corpo, const QString &versaoDeVolta = {},
           const std::function<void()> &depois = {})
{
    try {
        // Loaded before the body runs, and the comparison is made here too, because the body
        // receives the same object and may work on it. On a database at another version the body
        // still runs, but the version is left as it was.
        const auto p = dmParamentros()->CarregaParametros();
        const bool naOrigem = p->Versao() == origem;
        // The bodies of the steps to 1.01.00 and 1.02.00 leave a transaction open, which the
        // commit below ends. The longer bodies have committed statement by statement, so their
        // earlier work is already permanent at this point.
        corpo(*p);
        if (naOrigem)
            gravaVersao(dm, destino);
        dm.ConfirmaTransacao();
        // Runs after the new version has been committed. If it throws, the catch block below
        // writes versaoDeVolta over that version, so the next run finds the old source version and
        // takes the step again.
        if (depois)
            depois();
        return true;
    } catch (const std::exception &e) {
        // Undoes just the transaction that is open now. Whatever executaSozinho committed stays,
        // so a repeated step meets its own earlier work; this is why bodies test for a table,
        // column or row before adding it.
        dm.CancelaTransacao();
        if (!versaoDeVolta.isEmpty())
            gravaVersao(dm, versaoDeVolta);
        log::erro(QString::fromLatin1(guid), e);
        return false;
    }
}

// The emitter made current while a store refreshes one of its rows.
template <class F>
void comEmitente(TdmPrincipal &dm, const QString &emitente, F &&f)
{
    // The refresh routines receive only number and series, so the emitter reaches them through the
    // data module. The previous emitter is put back on both ways out, since the rest of the
    // program works with it.
    const QString anterior = dm.CodEmitenteAtual();
    dm.SetCodEmitenteAtual(emitente);
    try {
        f();
    } catch (...) {
        dm.SetCodEmitenteAtual(anterior);
        throw;
    }
    dm.SetCodEmitenteAtual(anterior);
}

// The refresh of each row (emitter, number, series) the query gives, under
// the row's emitter. The rows are read whole first: the refresh writes.
void recalculaLinhas(TdmPrincipal &dm, const QString &sql,
                     const std::function<void(const QString &numero, const QString &serie)> &recalcula,
                     const char *faltando)
{
    struct Linha {
        QString emitente, numero, serie;
    };
    QList<Linha> linhas;
    {
        // The inner block destroys the query before the first refresh, so no cursor is open while
        // rows are being written.
        ConsultaPrincipal q(dm, sql);
        q.executa();
        while (q.proxima())
            linhas.append({q.valor(0).texto(), q.valor(1).texto(), q.valor(2).texto()});
    }
    // Tested even when the query gave no rows, so a missing routine shows up on an empty table as
    // well.
    if (!recalcula)
        throw std::runtime_error(faltando);
    // The callers start a transaction before this loop and commit after it. An exception from one
    // row ends the loop, and the emitter is restored on the way out.
    for (const Linha &l : std::as_const(linhas)) {
        comEmitente(dm, l.emitente, [&] { recalcula(l.numero, l.serie); });
        // Lets the windows repaint during a long run. Pending events are handled between two rows,
        // while the caller's transaction is still open.
        QCoreApplication::processEvents();
    }
}

void recalculaSequencias(TdmPrincipal &dm)
{
    recalculaLinhas(dm, QStringLiteral("SELECT COD_EMITENTE, NUMERO_NOTA, SERIE_NOTA FROM SEQUENCIA_NUMERICA "
                                       "ORDER BY NUMERO_NOTA, SERIE_NOTA"),
                    g_recalculos.sequencia, "recálculo das sequências não disponível");
}

void recalculaNotas(TdmPrincipal &dm)
{
    // Invoices with status 4 are passed over, and so are those with a null status, since a
    // comparison with null is not true in SQL.
    recalculaLinhas(dm, QStringLiteral("SELECT COD_EMITENTE, NUMERO_NOTA, SERIE_NOTA FROM NOTA_FISCAL "
                                       "WHERE COD_STATUS <> 4 ORDER BY NUMERO_NOTA, SERIE_NOTA"),
                    g_recalculos.nota, "recálculo das notas não disponível");
}

void copiaPartesNotas()
{
    // Used as the last act of the steps to 1.03.00 and 1.04.00, after their commit. The exception
    // makes passo report a failure and restore the earlier version.
    if (!g_recalculos.partesNotas)
        throw std::runtime_error("cópia das partes das notas não disponível");
    g_recalculos.partesNotas();
}

void adicionaCampoSeFalta(TdmPrincipal &dm, const QString &tabela, const QString &campo, const QString &tipo)
{
    // Firebird refuses to add a column twice, so the test lets a step be repeated. The separate
    // commit matters too: later statements can use the column only after the change is committed.
    if (!dm.ExisteCampo(campo, tabela))
        executaSozinho(dm, QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(tabela, campo, tipo));
}

// The indexes of the invoice list's search (a name by its upper-case
// start, a CPF/CNPJ by its digits), as a new database has them.
void criaIndicesBusca(TdmPrincipal &dm)
{
    // Firebird uses a computed index only for the same expression in the query. The search must
    // therefore compare UPPER(DESC_REMETENTE) and not the bare column; changing the expression on
    // one side alone makes the index useless.
    static const QList<std::pair<const char *, const char *>> indices{
        {"IX_NOTA_FISCAL_BUSCA_REMETENTE", "COMPUTED BY (UPPER(DESC_REMETENTE))"},
        {"IX_NOTA_FISCAL_BUSCA_DESTINAT", "COMPUTED BY (UPPER(DESC_DESTINATARIO))"},
        {"IX_NOTA_FISCAL_BUSCA_NATUREZA", "COMPUTED BY (UPPER(NATUREZA_OPER))"},
        {"IX_NOTA_FISCAL_BUSCA_TIPO", "COMPUTED BY (UPPER(TIPO_NOTA))"},
        {"IX_NOTA_FISCAL_REMETENTE_CPF", "(REMETENTE_CPF_CNPJ)"},
        {"IX_NOTA_FISCAL_DESTINAT_CPF", "(DESTINATARIO_CPF_CNPJ)"}};
    // Each index is looked up by name and created in its own transaction, so a run that stopped
    // halfway continues with those still missing. An index whose definition changes under the same
    // name would not be rebuilt.
    for (const auto &[nome, definicao] : indices) {
        if (!existeLinha(dm, QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = :NOME"),
                         {{"NOME", QString::fromLatin1(nome)}}))
            executaSozinho(dm, QStringLiteral("CREATE INDEX %1 ON NOTA_FISCAL %2")
                                   .arg(QLatin1String(nome), QLatin1String(definicao)));
    }
}

void removeTabelaSeExiste(TdmPrincipal &dm, const QString &tabela)
{
    // The rows go with the table. The callers use this for tables they create again at once, and
    // for VEICULOS_TRANSPORTADORA, which is not created again.
    if (ExisteTabela(tabela))
        executaSozinho(dm, QStringLiteral("DROP TABLE ") + tabela);
}

// The municipality lists of step 7: "inativo <code>" and "troca <old> <new>".
struct ListasMunicipios {
    // Codes whose municipality gets FL_ATIVO = 0.
    QList<int> inativos;
    // Pairs of old and new code, applied to addresses in the order of the file.
    QList<std::pair<int, int>> trocas;
};

ListasMunicipios listasMunicipios()
{
    ListasMunicipios r;
    const QString texto = recursos::leRecurso(QStringLiteral(":/db/municipios_atualizacao.txt"));
    for (const QString &bruta : texto.split(QLatin1Char('\n'))) {
        // Trimming also removes a carriage return, so both kinds of line ending are accepted.
        const QString linha = bruta.trimmed();
        if (linha.isEmpty() || linha.startsWith(QLatin1Char('#')))
            continue;
        const QStringList p = linha.split(QRegularExpression(QStringLiteral("\\s+")));
        // A line counts only with the exact number of parts and whole numbers. "troca 10 20" gives
        // the pair 10, 20, while "inativo 10 20" has three parts and falls through to the
        // exception: a malformed list stops the step instead of being applied in part.
        bool ok1 = false, ok2 = false;
        if (p.size() == 2 && p[0] == QLatin1String("inativo")) {
            const int c = p[1].toInt(&ok1);
            if (ok1) {
                r.inativos << c;
                continue;
            }
        } else if (p.size() == 3 && p[0] == QLatin1String("troca")) {
            const int a = p[1].toInt(&ok1), b = p[2].toInt(&ok2);
            if (ok1 && ok2) {
                r.trocas.append({a, b});
                continue;
            }
        }
        throw std::runtime_error(("linha inválida nas listas de municípios: " + linha).toStdString());
    }
    return r;
}

} // namespace

int comparaVersoes(const QString &a, const QString &b)
{
    // Parts compare as numbers, not as text, so 1.10 comes after 1.9 and 1.4 equals 1.04.00.
    // Comparing 1.04.01 with 1.4 finds 1 = 1 and 4 = 4, then 1 against a missing part read as 0,
    // and gives 1. A part that is not a number also reads as 0.
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    for (int i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const qlonglong x = i < pa.size() ? pa[i].toLongLong() : 0;
        const qlonglong y = i < pb.size() ? pb[i].toLongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Replaces the whole set, so it must be given complete, and before an upgrade starts.
void defineRecalculos(Recalculos recalculos) { g_recalculos = std::move(recalculos); }
const Recalculos &recalculos() { return g_recalculos; }

const QList<Passo> &cadeia()
{
    // The order is part of the logic: the chain is walked once, forwards, and the target of each
    // step is the source of the next. The first entry must stay first, since ExecutaAtualizacao
    // runs the preparation of the sequences for position 1. The last entry has a second source,
    // 1.03.01, which no other step leads to.
    static const QList<Passo> passos{
        {"1.00.00", "1.01.00", "Atualizando Versão 1.00.00 para 1.01.00", &TdmPrincipal::AtualizaVersao1_01_00, {}},
        {"1.01.00", "1.02.00", "Atualizando Versão 1.01.00 para 1.02.00", &TdmPrincipal::AtualizaVersao1_02_00, {}},
        {"1.02.00", "1.02.01", "Atualizando Versão 1.02.00 para 1.02.01", &TdmPrincipal::AtualizaVersao1_02_01, {}},
        {"1.02.01", "1.02.02", "Atualizando Versão 1.02.01 para 1.02.02", &TdmPrincipal::AtualizaVersao1_02_02, {}},
        {"1.02.02", "1.02.03", "Atualizando Versão 1.02.02 para 1.02.03", &TdmPrincipal::AtualizaVersao1_02_03, {}},
        {"1.02.03", "1.02.04", "Atualizando Versão 1.02.03 para 1.02.04", &TdmPrincipal::AtualizaVersao1_02_04, {}},
        {"1.02.04", "1.03.00", "Atualizando Versão 1.02.04 para 1.03.00", &TdmPrincipal::AtualizaVersao1_03_00, {}},
        {"1.03.00", "1.04.00", "Atualizando Versão 1.03.00 para 1.04.00", &TdmPrincipal::AtualizaVersao1_04_00, {}},
        {"1.04.00", "1.04.01", "Atualizando Versão 1.04.00 para 1.04.01", &TdmPrincipal::AtualizaVersao1_04_01,
         "1.03.01"},
    };
    return passos;
}

bool PreparaVersao1_00_00(TdmPrincipal &dm, const Progresso &progresso)
{
    // Runs before the step away from 1.00.00, while the database is still at that version. Errors
    // do not leave this function: they are logged and become false, which keeps the first step
    // from running.
    try {
        if (progresso.contadores)
            progresso.contadores(true);
        dm.IniciaTransacao();
        const qint64 total =
            dm.RetornaValorConsulta(QStringLiteral("SELECT COUNT(*) FROM SEQUENCIA_NUMERICA WHERE COD_STATUS = 1"), 0)
                .inteiro();
        if (progresso.totalRegistros)
            progresso.totalRegistros(int(total));
        // The emitters are read whole, and each query here sits in a block of its own, so that it
        // is gone before the updates and refreshes start.
        QStringList emitentes;
        {
            ConsultaPrincipal q(dm, QStringLiteral("SELECT COD_EMITENTE FROM EMITENTE ORDER BY COD_EMITENTE"));
            q.executa();
            while (q.proxima())
                emitentes << q.valor(0).texto();
        }
        int atual = 0;
        for (const QString &emitente : std::as_const(emitentes)) {
            db::Valor data;
            {
                // MAX without matching rows still returns one row, holding null. The value stays
                // null in that case, and the test below then skips the update.
                ConsultaPrincipal q(dm, QStringLiteral("SELECT MAX(DATA_ALTERACAO) FROM SEQUENCIA_NUMERICA "
                                                       "WHERE COD_EMITENTE = :EMI AND COD_STATUS IN (5, 6)"));
                q.define(QStringLiteral("EMI"), emitente);
                q.executa();
                if (q.proxima())
                    data = q.valor(0);
            }
            // The free numbers carry the date of the last transmission. An
            // emitter that never transmitted has none: its free numbers keep
            // their own date (that of their reception).
            if (!data.ehNulo())
                executaNaTransacao(dm, QStringLiteral("UPDATE SEQUENCIA_NUMERICA SET DATA_ALTERACAO = :DATA "
                                                      "WHERE COD_EMITENTE = :EMI AND COD_STATUS = 1"),
                                   {{"DATA", data}, {"EMI", emitente}});
            // Read after the dates were changed, so the refresh of each number works on a row that
            // already has its final date.
            QList<std::pair<QString, QString>> livres;
            {
                ConsultaPrincipal q(dm, QStringLiteral("SELECT NUMERO_NOTA, SERIE_NOTA FROM SEQUENCIA_NUMERICA "
                                                       "WHERE COD_EMITENTE = :EMI AND COD_STATUS = 1 ORDER BY NUMERO_NOTA"));
                q.define(QStringLiteral("EMI"), emitente);
                q.executa();
                while (q.proxima())
                    livres.append({q.valor(0).texto(), q.valor(1).texto()});
            }
            // Here a missing routine is an error only when there is something to refresh; an
            // emitter without free numbers passes. The exception leads to the cancel below, which
            // takes back the dates set in the open transaction.
            if (!livres.isEmpty() && !g_recalculos.sequencia)
                throw std::runtime_error("recálculo das sequências não disponível");
            for (const auto &[numero, serie] : livres) {
                comEmitente(dm, emitente, [&] { g_recalculos.sequencia(numero, serie); });
                // The count continues from one emitter to the next, because the total announced at
                // the start covers the whole table.
                if (progresso.registro)
                    progresso.registro(++atual);
                QCoreApplication::processEvents();
            }
        }
        dm.ConfirmaTransacao();
        if (progresso.contadores)
            progresso.contadores(false);
        return true;
    } catch (const std::exception &e) {
        // Cancelled before logging. The counters are hidden on this path too, so the progress
        // window does not keep them after a failure.
        dm.CancelaTransacao();
        VEK_LOG_ERRO("{65D9D1FD-BA57-4E96-BF8B-5FAB3F90F711}", e);
        if (progresso.contadores)
            progresso.contadores(false);
        return false;
    }
}

bool ExecutaAtualizacao(TdmPrincipal &dm, const Progresso &progresso)
{
    bool sucesso = true;
    try {
        if (progresso.etapa)
            progresso.etapa(0);
        // The version is read from the database again after every step taken, not assumed from the
        // table of steps. A step that did not write its version thus ends the chain, because no
        // later source matches. From 1.02.04 steps 7, 8 and 9 run; from 1.03.01 only step 9 does;
        // at 1.04.01 none does.
        QString versao = VersaoBaseArmazenada(dm);
        int n = 0;
        for (const Passo &p : cadeia()) {
            ++n;
            if (sucesso && (versao == p.origem || (!p.outraOrigem.isEmpty() && versao == p.outraOrigem))) {
                if (progresso.texto)
                    progresso.texto(p.texto);
                QCoreApplication::processEvents();
                if (progresso.pausa)
                    progresso.pausa(1000);
                // The && keeps the first step from running on sequences whose preparation failed.
                if (n == 1)
                    sucesso = PreparaVersao1_00_00(dm, progresso) && (dm.*p.executa)();
                else
                    sucesso = (dm.*p.executa)();
                versao = VersaoBaseArmazenada(dm);
            }
            // Advances for skipped steps as well. Nine steps bring it to 90, and 100 follows after
            // the purge; a longer chain needs a smaller increment.
            if (progresso.etapa)
                progresso.etapa(10 * n);
        }
        // Only a database that reached the program's version is purged: a
        // failed chain, or a version no step leads from, is left as it is.
        if (sucesso && versao == versaoPrograma(dm))
            dm.ExpurgaBase();
    } catch (const std::exception &e) {
        // Reached by errors outside the steps, for example while the version is read or the
        // database purged; the steps turn their own standard exceptions into false.
        dm.CancelaTransacao();
        VEK_LOG_ERRO("{4754EC1C-EEC4-4036-BC99-45E0D32A5EC3}", e);
        sucesso = false;
    }
    // Sent after a failure too, so the progress display ends in either case; the result is told by
    // the return value alone.
    if (progresso.etapa)
        progresso.etapa(100);
    QCoreApplication::processEvents();
    return sucesso;
}

} // namespace vek::atualizacao

using namespace vek::atualizacao;

namespace {
const char kGuidPasso1e9[] = "{25E5CB03-82D8-483C-B85F-AC9939982950}]- ";
const char kGuidPassos7e8[] = "{B53A673C-350B-4384-8728-CC8D2288B198}";
} // namespace

bool TdmPrincipal::ExisteCampo(const QString &campo, const QString &tabela)
{
    // Firebird stores unquoted names in upper case, so both names are converted before the
    // comparison. The flag 0 limits the search to columns of user tables.
    ConsultaPrincipal q(*this, QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS A WHERE A.RDB$SYSTEM_FLAG = :FLAG "
                                              "AND A.RDB$FIELD_NAME = :CAMPO AND A.RDB$RELATION_NAME = :TABELA"));
    q.define(QStringLiteral("FLAG"), 0)
        .define(QStringLiteral("CAMPO"), campo.toUpper())
        .define(QStringLiteral("TABELA"), tabela.toUpper());
    q.executa();
    return q.proxima();
}

bool TdmPrincipal::AtualizaVersao1_01_00()
{
    // The body changes no data: it opens the transaction that the version is written under and
    // that passo commits.
    return passo(*this, "1.00.00", "1.01.00", kGuidPasso1e9, [&](TParametros &) { IniciaTransacao(); });
}

bool TdmPrincipal::AtualizaVersao1_02_00()
{
    return passo(*this, "1.01.00", "1.02.00", "{B679B602-A5A7-4B85-9EB3-03EDD83EC1A6}", [&](TParametros &) {
        // The transaction stays open at the end of the body, so passo's commit is what makes this
        // update permanent.
        IniciaTransacao();
        executaNaTransacao(*this, QStringLiteral("UPDATE CFOP SET TP_REQUERENTE_PR = :TP_REQUERENTE_PR "
                                                 "WHERE COD_CFOP = :COD_CFOP"),
                           {{"TP_REQUERENTE_PR", 1}, {"COD_CFOP", 5152}});
    });
}

bool TdmPrincipal::AtualizaVersao1_02_01()
{
    // A version change with nothing to convert; the step exists so that the chain has no gap
    // between 1.02.00 and 1.02.02.
    return passo(*this, "1.02.00", "1.02.01", "{04318A99-A48E-404F-9FC3-AC5DB13EEAA9}", [](TParametros &) {});
}

bool TdmPrincipal::AtualizaVersao1_02_02()
{
    return passo(*this, "1.02.01", "1.02.02", "{887D00F0-F578-4EAE-A4C7-AC80BBB0FDE3}", [&](TParametros &) {
        // The order of this body matters. The new columns must exist before they are filled, and
        // the sequences must have their program version before it is copied to the invoices. Each
        // refresh comes after the bulk update of the table it reads, because those updates change
        // rows without going through the refresh routines.
        if (!ExisteTabela(QStringLiteral("TIPO_CREDITO_PRESUMIDO"))) {
            executaSozinho(*this, QStringLiteral("CREATE TABLE TIPO_CREDITO_PRESUMIDO ("
                                                 "COD_TIPO_CRED_PRESUMIDO INTEGER DEFAULT 0 NOT NULL, "
                                                 "DESC_TIPO_CRED_PRESUMIDO DESCRICAO_NOT_NULL)"));
            executaSozinho(*this, QStringLiteral("ALTER TABLE TIPO_CREDITO_PRESUMIDO ADD CONSTRAINT "
                                                 "PK_TIPO_CREDITO_PRESUMIDO PRIMARY KEY (COD_TIPO_CRED_PRESUMIDO)"));
            const QStringList tipos{QStringLiteral("COOPERATIVA"), QStringLiteral("ESTABELECIMENTO INDUSTRIAL"),
                                    QStringLiteral("ESTABELECIMENTO EXPORTADOR"),
                                    QStringLiteral("ESTABELECIMENTO PREPONDERANTEMENTE EXPORTADOR"),
                                    QStringLiteral("ESTABELECIMENTO ATACADISTA (P/ TRANSFERÊNCIA EXPORTAÇÃO)"),
                                    QStringLiteral("ARMAZÉM GERAL")};
            // The code is the position in the list plus one, from 1 for COOPERATIVA to 6 for
            // ARMAZÉM GERAL. Inserting a type in the middle would renumber the ones after it.
            for (int i = 0; i < tipos.size(); ++i)
                executaSozinho(*this, QStringLiteral("INSERT INTO TIPO_CREDITO_PRESUMIDO (COD_TIPO_CRED_PRESUMIDO, "
                                                     "DESC_TIPO_CRED_PRESUMIDO) VALUES (:COD, :DESCR)"),
                               {{"COD", i + 1}, {"DESCR", tipos[i]}});
        }
        adicionaCampoSeFalta(*this, QStringLiteral("NOTA_FISCAL"), QStringLiteral("VERSAO"), QStringLiteral("VARCHAR(20)"));
        adicionaCampoSeFalta(*this, QStringLiteral("NOTA_FISCAL"), QStringLiteral("COD_TIPO_CRED_PRESUMIDO"),
                             QStringLiteral("INTEGER"));
        executaSozinho(*this, QStringLiteral("DELETE FROM NOTA_FISCAL WHERE NUMERO_NOTA = :NUMERO_NOTA"),
                       {{"NUMERO_NOTA", QString()}});
        executaSozinho(*this, QStringLiteral("DELETE FROM NF_ITENS_NOTA WHERE NUMERO_NOTA = :NUMERO_NOTA"),
                       {{"NUMERO_NOTA", QString()}});
        // A program version and the days on which it was the current one. The windows follow each
        // other without gap or overlap, and the last runs to today.
        struct Janela {
            const char *versao;
            QDate inicio, fim;
        };
        const QList<Janela> janelas{{"1.00.00", QDate(2013, 11, 1), QDate(2014, 8, 31)},
                                    {"1.01.00", QDate(2014, 9, 1), QDate(2014, 10, 7)},
                                    {"1.02.00", QDate(2014, 10, 8), QDate(2014, 10, 9)},
                                    {"1.02.01", QDate(2014, 10, 10), vek::hoje()}};
        // Both ends belong to the window. The end is set to the last millisecond of its day
        // because requests carry a time: one made at 18:00 on the last day would be missed if the
        // limit were midnight.
        for (const auto &j : janelas)
            executaSozinho(*this, QStringLiteral("UPDATE SEQUENCIA_NUMERICA NF SET NF.VERSAO = :VERSAO_00 "
                                                 "WHERE NF.VERSAO = :VERSAO_01 AND NF.DATA_SOLICITACAO "
                                                 "BETWEEN :DT_INICIO AND :DT_FIM"),
                           {{"VERSAO_00", QString::fromLatin1(j.versao)},
                            {"VERSAO_01", QString()},
                            {"DT_INICIO", QDateTime(j.inicio, QTime(0, 0))},
                            {"DT_FIM", QDateTime(j.fim, QTime(23, 59, 59, 999))}});
        IniciaTransacao();
        recalculaSequencias(*this);
        ConfirmaTransacao();
        // Emitter, number and series together identify the sequence row. An invoice without one
        // gets null here. The status condition is the one recalculaNotas uses, so the rows changed
        // are the rows refreshed next.
        executaSozinho(*this, QStringLiteral(
            "UPDATE NOTA_FISCAL NF SET NF.VERSAO = (SELECT SQ.VERSAO FROM SEQUENCIA_NUMERICA SQ "
            "WHERE SQ.COD_EMITENTE = NF.COD_EMITENTE AND SQ.NUMERO_NOTA = NF.NUMERO_NOTA AND "
            "SQ.SERIE_NOTA = NF.SERIE_NOTA) WHERE NF.COD_STATUS <> 4 ORDER BY NF.NUMERO_NOTA, NF.SERIE_NOTA"));
        IniciaTransacao();
        recalculaNotas(*this);
        ConfirmaTransacao();
        executaSozinho(*this, QStringLiteral("UPDATE CFOP SET TP_REQUERENTE_PR = :TP_REQUERENTE_PR WHERE COD_CFOP = :COD_CFOP"),
                       {{"TP_REQUERENTE_PR", QStringLiteral("1")}, {"COD_CFOP", QStringLiteral("1151")}});
        executaSozinho(*this, QStringLiteral("UPDATE GRUPOS_PRODUTOS SET EXIGE_GTA = :EXIGE_GTA "
                                             "WHERE COD_GRUPO in (:C1, :C2, :C3, :C4)"),
                       {{"EXIGE_GTA", 1}, {"C1", 89}, {"C2", 90}, {"C3", 126}, {"C4", 137}});
    });
}

bool TdmPrincipal::AtualizaVersao1_02_03()
{
    return passo(*this, "1.02.02", "1.02.03", "{EE7DD76B-D8D3-416A-B0C3-09FB12D81361}", [&](TParametros &p) {
        if (!existeParametro(*this, QStringLiteral("UltimoBackup")))
            executaSozinho(*this, QStringLiteral("INSERT INTO PARAMETROS (CAMPO, VALOR) VALUES (:CAMPO, :VALOR)"),
                           {{"CAMPO", QStringLiteral("UltimoBackup")}, {"VALOR", QString()}});
        if (!existeParametro(*this, QStringLiteral("PrimeiroBackup")))
            executaSozinho(*this, QStringLiteral("INSERT INTO PARAMETROS (CAMPO, VALOR) VALUES (:CAMPO, :VALOR)"),
                           {{"CAMPO", QStringLiteral("PrimeiroBackup")}, {"VALOR", QStringLiteral("1")}});
        // Status 7 gets its row in STATUS before the update below assigns that code to sequences.
        if (!existeStatus(*this, 7))
            executaSozinho(*this, QStringLiteral("INSERT INTO STATUS (COD_STATUS, DESC_STATUS) VALUES (:COD, :DESCR)"),
                           {{"COD", 7}, {"DESCR", QStringLiteral("NOTA VIOLADA / CORROMPIDA")}});
        // A sequence with status 12, for example, becomes 7. One with a null status is not
        // matched, since NOT IN gives no true result for null.
        executaSozinho(*this, QStringLiteral("UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = :COD_STATUS "
                                             "WHERE COD_STATUS not in (1,2,3,4,5,6)"),
                       {{"COD_STATUS", 7}});
        IniciaTransacao();
        recalculaSequencias(*this);
        ConfirmaTransacao();
        // A false result is turned into an exception, so passo handles it as a failure and does
        // not write the new version.
        if (!dmParamentros()->GravaParametros(p))
            throw std::runtime_error("os parâmetros não foram gravados");
    });
}

bool TdmPrincipal::AtualizaVersao1_02_04()
{
    return passo(*this, "1.02.03", "1.02.04", "{FD983AF3-579C-4B1F-B546-CF00EA061DBF}", [&](TParametros &) {
        // This routine handles and logs its own errors, so a failure in it does not stop the step.
        AjustesPosAtualizacao();
        if (!existeStatus(*this, 8))
            executaSozinho(*this, QStringLiteral("INSERT INTO STATUS (COD_STATUS, DESC_STATUS) VALUES (:COD, :DESCR)"),
                           {{"COD", 8}, {"DESCR", QStringLiteral("INVÁLIDA - APENAS PARA TESTES")}});
        if (!existeLinha(*this, QStringLiteral("SELECT 1 FROM TIPO_EMITENTE WHERE COD_TIPO_SOLICITANTE = :COD"),
                         {{"COD", 5}}))
            executaSozinho(*this, QStringLiteral("INSERT INTO TIPO_EMITENTE (COD_TIPO_SOLICITANTE, "
                                                 "DESC_TIPO_SOLICITANTE) VALUES (:COD, :DESCR)"),
                           {{"COD", 5}, {"DESCR", QStringLiteral("COOPERATIVA NÃO INSCRITA")}});
        // Widening only: a column already as wide (or wider) is left alone.
        if (tamanhoCampo(*this, QStringLiteral("NOTA_FISCAL"), QStringLiteral("DADOS_ADICS_COMPLEM")) < 800)
            executaSozinho(*this, QStringLiteral("ALTER TABLE NOTA_FISCAL ALTER COLUMN DADOS_ADICS_COMPLEM TYPE VARCHAR(800)"));
        // The copies' widths: the party names as wide as in the registers.
        for (const auto &[campo, tipo] : QList<std::pair<QString, QString>>{
                 {"DESC_REMETENTE", "VARCHAR(250)"},    {"REMETENTE_CPF_CNPJ", "VARCHAR(20)"},
                 {"DESC_DESTINATARIO", "VARCHAR(250)"}, {"DESTINATARIO_CPF_CNPJ", "VARCHAR(20)"},
                 {"DESC_TRANSPORTADOR", "VARCHAR(250)"}, {"TRANSPORTADOR_CPF_CNPJ", "VARCHAR(20)"}})
            adicionaCampoSeFalta(*this, QStringLiteral("NOTA_FISCAL"), campo, tipo);
        // Needs the columns added just above. An invoice without a party row gets null in the
        // copies. Each subquery may return one row at most for an invoice; a second one makes
        // Firebird reject the statement and the step fails.
        executaSozinho(*this, QStringLiteral(
            "UPDATE NOTA_FISCAL NF SET "
            "NF.DESC_REMETENTE = (SELECT R.DESC_REMETENTE FROM NF_REMETENTE R WHERE R.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL), "
            "NF.REMETENTE_CPF_CNPJ = (SELECT R.CPF_CNPJ FROM NF_REMETENTE R WHERE R.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL), "
            "NF.DESC_DESTINATARIO = (SELECT D.DESC_DESTINATARIO FROM NF_DESTINATARIO D WHERE D.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL), "
            "NF.DESTINATARIO_CPF_CNPJ = (SELECT D.CPF_CNPJ FROM NF_DESTINATARIO D WHERE D.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL), "
            "NF.DESC_TRANSPORTADOR = (SELECT T.DESC_TRANSPORTADOR FROM NF_TRANSPORTADOR T WHERE T.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL), "
            "NF.TRANSPORTADOR_CPF_CNPJ = (SELECT T.CPF_CNPJ FROM NF_TRANSPORTADOR T WHERE T.SQ_NOTA_FISCAL = NF.SQ_NOTA_FISCAL)"));
        // These three deletions remove rows whose parent is gone: parties without an address,
        // sequences without an emitter and items without an invoice. They come before the refresh,
        // which then has no orphans to meet.
        executaSozinho(*this, QStringLiteral("DELETE FROM REMET_DESTIN_TRANSP RDT WHERE NOT EXISTS "
                                             "(SELECT 1 FROM LOGRADOURO L WHERE L.COD_USUARIO = RDT.COD_REMET_DEST_TRANSP)"));
        executaSozinho(*this, QStringLiteral("DELETE FROM SEQUENCIA_NUMERICA S WHERE NOT EXISTS "
                                             "(SELECT 1 FROM EMITENTE E WHERE E.COD_EMITENTE = S.COD_EMITENTE)"));
        executaSozinho(*this, QStringLiteral("DELETE FROM NF_ITENS_NOTA I WHERE NOT EXISTS "
                                             "(SELECT 1 FROM NOTA_FISCAL N WHERE N.SQ_NOTA_FISCAL = I.SQ_NOTA_FISCAL)"));
        // Kept last, because the copies above changed the invoices.
        RecalculaURXCRCNotas();
    });
}

bool TdmPrincipal::AtualizaVersao1_03_00()
{
    return passo(
        *this, "1.02.04", "1.03.00", kGuidPassos7e8,
        [&](TParametros &) {
            // Dropped and created anew, so a repeated step starts from a clean table. The same
            // pattern is used for the other tables built here.
            removeTabelaSeExiste(*this, QStringLiteral("TB_CONFIG_ATUAL_ONLINE"));
            executaSozinho(*this, QStringLiteral("CREATE TABLE TB_CONFIG_ATUAL_ONLINE (COD_APLICATIVO INTEGER NOT NULL, "
                                                 "VERSAO_APLICATIVO VARCHAR(10) NOT NULL, CONSTRAINT "
                                                 "PK_TB_CONFIG_ATUAL_ONLINE PRIMARY KEY (COD_APLICATIVO))"));
            executaSozinho(*this, QStringLiteral("INSERT INTO TB_CONFIG_ATUAL_ONLINE (COD_APLICATIVO, VERSAO_APLICATIVO) "
                                                 "VALUES (:COD, :VERSAO)"),
                           {{"COD", 21}, {"VERSAO", ConfigApp().Versao()}});
            AjustesPosAtualizacao();
            if (!existeStatus(*this, 9))
                executaSozinho(*this, QStringLiteral("INSERT INTO STATUS (COD_STATUS, DESC_STATUS) VALUES (:COD, :DESCR)"),
                               {{"COD", 9}, {"DESCR", QStringLiteral("NOTA CANCELADA POR OFÍCIO")}});
            removeTabelaSeExiste(*this, QStringLiteral("TB_SEMBRIO"));
            // Dropping a table takes its trigger along but not its generator. The generator
            // therefore needs its own test and drop, or CREATE GENERATOR below would fail on a
            // repeated step.
            if (RetornaValorConsulta(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS "
                                                    "WHERE RDB$GENERATOR_NAME = 'TB_SEMBRIO_GEN'"),
                                     0)
                    .inteiro() > 0)
                executaSozinho(*this, QStringLiteral("DROP GENERATOR TB_SEMBRIO_GEN"));
            executaSozinho(*this, QStringLiteral("CREATE TABLE TB_SEMBRIO (ID_SEMBRIO INTEGER NOT NULL, "
                                                 "CD_CAMPO_APLICATIVO INTEGER NOT NULL, DS_TITULO_AJUDA VARCHAR(1000) NOT NULL, "
                                                 "DS_CONTEUDO_AJUDA VARCHAR(1000) NOT NULL, DT_ALTERACAO TIMESTAMP NOT NULL)"));
            executaSozinho(*this, QStringLiteral("ALTER TABLE TB_SEMBRIO ADD CONSTRAINT PK_TB_SEMBRIO PRIMARY KEY (ID_SEMBRIO)"));
            executaSozinho(*this, QStringLiteral("CREATE GENERATOR TB_SEMBRIO_GEN"));
            // With the generator at 0, the first GEN_ID(..., 1) in the trigger gives 1. The
            // trigger numbers only rows inserted without an ID, so an explicit ID is kept and does
            // not move the generator.
            executaSozinho(*this, QStringLiteral("SET GENERATOR TB_SEMBRIO_GEN TO 0"));
            executaSozinho(*this, QStringLiteral("CREATE TRIGGER BI_TB_SEMBRIO FOR TB_SEMBRIO ACTIVE BEFORE INSERT POSITION 0 "
                                                 "AS BEGIN IF (NEW.ID_SEMBRIO IS NULL) THEN "
                                                 "NEW.ID_SEMBRIO = GEN_ID(TB_SEMBRIO_GEN, 1); END"));
            removeTabelaSeExiste(*this, QStringLiteral("TB_MENSAGENS_ONLINE"));
            executaSozinho(*this, QStringLiteral(
                "CREATE TABLE TB_MENSAGENS_ONLINE (ID_MENSAGENS_ONLINE INTEGER NOT NULL, COD_MENSAGEM INTEGER NOT NULL, "
                "DS_TITULO VARCHAR(120) NOT NULL, DS_MENSAGEM VARCHAR(1000) NOT NULL, DT_MENSAGEM TIMESTAMP NOT NULL, "
                "DT_INCLUSAO_NA_BASE TIMESTAMP DEFAULT 'NOW' NOT NULL)"));
            executaSozinho(*this, QStringLiteral("ALTER TABLE TB_MENSAGENS_ONLINE ADD CONSTRAINT PK_TB_MENSAGENS_ONLINE "
                                                 "PRIMARY KEY (ID_MENSAGENS_ONLINE)"));
            removeTabelaSeExiste(*this, QStringLiteral("VEICULOS_TRANSPORTADORA"));
            removeTabelaSeExiste(*this, QStringLiteral("TBWEB_SERVICE"));
            executaSozinho(*this, QStringLiteral("CREATE TABLE TBWEB_SERVICE (ID_WEB_SERVICE INTEGER DEFAULT 0 NOT NULL, "
                                                 "DS_WEB_SERVICE VARCHAR(200) NOT NULL, DS_URL_WEB_SERVICE VARCHAR(100) NOT NULL, "
                                                 "DS_HTTP_HTTPS VARCHAR(10) NOT NULL)"));
            executaSozinho(*this, QStringLiteral("ALTER TABLE TBWEB_SERVICE ADD CONSTRAINT PK_TBWEB_SERVICE "
                                                 "PRIMARY KEY (ID_WEB_SERVICE)"));
            {
                // The same rows a new database gets, each in its own transaction.
                QString servicos = recursos::leRecurso(QStringLiteral(":/db/servicos.sql"));
                // A test version gets the test rows in addition to the normal ones. Both texts are
                // joined before the split, so the first script must end its last statement
                // properly.
                if (ConfigApp().VersaoTeste())
                    servicos += recursos::leRecurso(QStringLiteral(":/db/servicos_teste.sql"));
                for (const QString &insert : db::divideScript(servicos))
                    executaSozinho(*this, insert);
            }
            adicionaCampoSeFalta(*this, QStringLiteral("MUNICIPIO"), QStringLiteral("FL_ATIVO"),
                                 QStringLiteral("INTEGER DEFAULT 1 NOT NULL"));
            // Parsed before any municipality is touched: a malformed line throws here, ahead of
            // the updates. FL_ATIVO must already exist, which the call above ensures.
            const ListasMunicipios listas = listasMunicipios();
            IniciaTransacao();
            for (int codigo : listas.inativos)
                executaNaTransacao(*this, QStringLiteral("UPDATE MUNICIPIO SET FL_ATIVO = 0 WHERE COD_MUNICIPIO = :COD"),
                                   {{"COD", codigo}});
            ConfirmaTransacao();
            // Applied one after another, so the order of the pairs counts. With 10 to 20 followed
            // by 20 to 30, an address at 10 ends at 30; in the opposite order it ends at 20.
            for (const auto &[antigo, novo] : listas.trocas)
                executaSozinho(*this, QStringLiteral("UPDATE LOGRADOURO SET COD_MUNICIPIO = :COD_MUNICIPIO_NOVO "
                                                     "WHERE COD_MUNICIPIO = :COD_MUNICIPIO_ANTIGO"),
                               {{"COD_MUNICIPIO_NOVO", novo}, {"COD_MUNICIPIO_ANTIGO", antigo}});
            adicionaCampoSeFalta(*this, QStringLiteral("NOTA_FISCAL"), QStringLiteral("DATA_CANCELAMENTO_ONLINE"),
                                 QStringLiteral("DATE"));
            // Runs after the last column was added, so the invoices are refreshed with the table
            // in its final form.
            RecalculaURXCRCNotas();
        },
        QStringLiteral("1.02.04"), copiaPartesNotas);
}

bool TdmPrincipal::AtualizaVersao1_04_00()
{
    return passo(
        *this, "1.03.00", "1.04.00", kGuidPassos7e8,
        [&](TParametros &) {
            // Set on every run of this step, also when the parameter already exists with another
            // value.
            gravaParametro(*this, QStringLiteral("PrimeiroExpurgoBase"), QStringLiteral("1"));
            AjustesPosAtualizacao();
        },
        QStringLiteral("1.03.00"), copiaPartesNotas);
}

bool TdmPrincipal::AtualizaVersao1_04_01()
{
    // Two sources lead here: the version is written whenever the loaded one
    // is either of them. Passwords and answers of the older versions were
    // stored scrambled; this program keeps only salted hashes, in wider
    // columns, and counts wrong answers in a table of its own. The invoice
    // list's search gets the indexes a new database has.
    try {
        // Loaded first, so the comparison at the end uses the version the database had when the
        // step began. The step handles its own errors instead of using passo, which accepts a
        // single source version.
        const auto p = dmParamentros()->CarregaParametros();
        // The columns must be widened before ProtegeSenhasAntigas stores the longer hashes in
        // them. A length of 0 means the column is absent and is passed over; one of 200 or more is
        // left alone, so a repeated step changes nothing here.
        for (const char *campo : {"SENHA", "CR01", "CR02"}) {
            const qint64 tamanho = tamanhoCampo(*this, QStringLiteral("USUARIOS"), QLatin1String(campo));
            if (tamanho > 0 && tamanho < 200)
                executaSozinho(*this, QStringLiteral("ALTER TABLE USUARIOS ALTER COLUMN %1 TYPE VARCHAR(200)")
                                          .arg(QLatin1String(campo)));
        }
        if (!ExisteTabela(QStringLiteral("TENTATIVAS_SENHA")))
            executaSozinho(*this, QStringLiteral("CREATE TABLE TENTATIVAS_SENHA (LOGIN VARCHAR(60) NOT NULL, "
                                                 "QTDE INTEGER NOT NULL, DATA_HORA TIMESTAMP, "
                                                 "CONSTRAINT PK_TENTATIVAS_SENHA PRIMARY KEY (LOGIN))"));
        // Without the user module the old passwords cannot be converted, so the step fails before
        // the version is written.
        if (!dmUsuarios())
            throw std::runtime_error("módulo de usuários ausente");
        dmUsuarios()->ProtegeSenhasAntigas();
        criaIndicesBusca(*this);
        // Written last: if anything above throws, the stored version still names the source and
        // the next run repeats the step.
        if (p->Versao() == QLatin1String("1.04.00") || p->Versao() == QLatin1String("1.03.01"))
            gravaVersao(*this, QStringLiteral("1.04.01"));
        return true;
    } catch (const std::exception &e) {
        CancelaTransacao();
        log::erro(QString::fromLatin1(kGuidPasso1e9), e);
        return false;
    }
}

void TdmPrincipal::AjustesPosAtualizacao()
{
    try {
        // Callers run this before they write their target version, so the object holds the version
        // being left; in the step to 1.04.00 from 1.03.00 that is 1.03.00. It is stored below as
        // VersaoAnterior.
        const auto p = dmParamentros()->CarregaParametros();
        if (RetornaValorConsulta(QStringLiteral("SELECT COUNT(*) FROM NOTA_FISCAL"), 0).inteiro() > 0)
            dmParamentros()->AtualizaParametro(QStringLiteral("PrimeiroBackup"), QStringLiteral("1"));
        // MAX over an empty table reads as 0.
        const qint64 produto = RetornaValorConsulta(QStringLiteral("SELECT COALESCE(MAX(P.COD_PRODUTO), 0) FROM PRODUTOS P"), 0).inteiro();
        // SET GENERATOR takes a literal, not a parameter, so the number is put into the text. With
        // 120 as the highest code the generator stands at 121, and on an empty table at 1, so new
        // codes do not collide with existing ones.
        executaSozinho(*this, QStringLiteral("SET GENERATOR GEN_PRODUTO TO %1").arg(produto + 1));
        const qint64 usuario = RetornaValorConsulta(QStringLiteral("SELECT COALESCE(MAX(U.COD_USUARIO), 0) FROM USUARIOS U"), 0).inteiro();
        executaSozinho(*this, QStringLiteral("SET GENERATOR GEN_USUARIO TO %1").arg(usuario + 1));
        // The step to 1.02.04 calls this routine before the step to 1.03.00 creates the table,
        // hence the test.
        if (ExisteTabela(QStringLiteral("TB_CONFIG_ATUAL_ONLINE")))
            executaSozinho(*this, QStringLiteral("UPDATE TB_CONFIG_ATUAL_ONLINE SET VERSAO_APLICATIVO = :VERSAO_APLICATIVO"),
                           {{"VERSAO_APLICATIVO", ConfigApp().Versao()}});
        gravaParametro(*this, QStringLiteral("VersaoAnterior"), p->Versao());
    } catch (const std::exception &e) {
        // The error ends here, and the step that called goes on. What was committed before the
        // failure stays, since each statement above has its own transaction.
        CancelaTransacao();
        VEK_LOG_ERRO("{60A6C554-08A2-4131-9F21-B547D0E9A831}", e);
    }
}

void TdmPrincipal::RecalculaURXCRCNotas()
{
    try {
        // This reset covers every invoice and is committed before the refresh starts, so the
        // cancel below takes back only the refresh.
        executaSozinho(*this, QStringLiteral("UPDATE NOTA_FISCAL SET URXCRC = :URXCRC"), {{"URXCRC", QString()}});
        IniciaTransacao();
        // The whole refresh runs in one transaction. Its errors are logged here and not passed on,
        // so the calling step continues.
        recalculaNotas(*this);
        ConfirmaTransacao();
    } catch (const std::exception &e) {
        CancelaTransacao();
        VEK_LOG_ERRO("{60A6C554-08A2-4131-9F21-B547D0E9A831}", e);
    }
}
