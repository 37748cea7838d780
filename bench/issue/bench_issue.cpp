// Issuing one invoice of 20 items on an embedded database, as the invoice
// window's "Emitir" runs it (TFluxoEmissaoNota: gates, claim, sequence
// checksum, store with the number marked used, checksums of header and
// items), beside its SQL floor measured in the same run: the same claim,
// inserts and updates as bare prepared statements in the same transactions
// (the rows inserted are copies of the invoice the issue stored, every column
// bound). Then the PDF copy of the issued invoice, and the issue that prints
// its two copies through a printer writing PDF files. The claim's random
// wait is zero. Goal: the issue within 3x its floor, and issue plus PDF
// within 200 ms. Not a test: it prints, it asserts nothing.
//   bench_issue [measures]
#include "AmbienteEmissao.h"
#include "platform/db/Conexao.h"
#include "platform/db/Consulta.h"
#include "resources/BancoNovo.h"
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vek;
using namespace testes;

namespace {

// One row held apart from its query: valores[i] is the value of the column colunas[i], and insere
// relies on both lists having the same length and order.
struct Linha {
    QString tabela;
    QList<db::Coluna> colunas;
    QList<db::Valor> valores;
};

// Reads with SELECT *, so the copy follows whatever columns the table has and insere can rebuild
// the whole row. A table with no row for the invoice gives an empty list, and piso then inserts
// nothing for it.
QList<Linha> leLinhas(db::Conexao &c, const QString &tabela, const QString &sq)
{
    QList<Linha> r;
    auto t = c.iniciaTransacao();
    db::Consulta q(*t, QStringLiteral("SELECT * FROM %1 WHERE SQ_NOTA_FISCAL = :SQ").arg(tabela));
    q.define(QStringLiteral("SQ"), sq);
    q.executa();
    while (q.proxima()) {
        Linha l{tabela, q.colunas(), {}};
        for (int i = 0; i < l.colunas.size(); ++i)
            l.valores << q.valor(i);
        r << l;
    }
    t->commit();
    return r;
}

// Builds the INSERT from the row's own column names, one parameter per column, so one function
// serves the header, party and item tables. It leaves the commit to the caller, which keeps all
// the rows of an invoice in one transaction.
void insere(db::Transacao &t, const Linha &l, const QString &sq, const QString &emitente, const QString &numero)
{
    QStringList nomes, marcas;
    for (const auto &c : l.colunas) {
        nomes << c.nome;
        marcas << QStringLiteral(":") + c.nome;
    }
    db::Consulta q(t, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(l.tabela, nomes.join(u','), marcas.join(u',')));
    for (int i = 0; i < l.colunas.size(); ++i) {
        const QString &n = l.colunas[i].nome;
        db::Valor v = l.valores[i];
        // These three columns tie the copy to its new invoice, emitter and number; every other
        // column keeps the value read. A table lacking one of them just never matches its name.
        if (n == QLatin1String("SQ_NOTA_FISCAL"))
            v = sq;
        else if (n == QLatin1String("COD_EMITENTE"))
            v = emitente;
        else if (n == QLatin1String("NUMERO_NOTA"))
            v = numero;
        q.define(n, v);
    }
    q.executa();
}

// The statements as bare SQL, on the base emitter's numbers.
double piso(db::Conexao &c, const QString &emitente, const QList<Linha> &cabecalho, const QList<Linha> &partes,
            const QList<Linha> &itens)
{
    // The clock covers everything up to the last commit, so the cost of the four commits is part
    // of the floor.
    QElapsedTimer tempo;
    tempo.start();
    const QString sq = DadosTeste::novoGuid();
    QString numero, serie;
    {
        // The claim commits by itself, so the number is already reserved (-5) before anything is
        // stored. The subquery picks the emitter's lowest number in status 1, and RETURNING hands
        // it back without a second read.
        auto t = c.iniciaTransacao();
        db::Consulta q(*t, QStringLiteral(
                               "UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = -5 WHERE COD_EMITENTE = :E AND NUMERO_NOTA = "
                               "(SELECT MIN(NUMERO_NOTA) FROM SEQUENCIA_NUMERICA WHERE COD_EMITENTE = :E2 AND COD_STATUS = 1) "
                               "AND COD_STATUS = 1 RETURNING NUMERO_NOTA, SERIE_NOTA"));
        q.define(QStringLiteral("E"), emitente).define(QStringLiteral("E2"), emitente);
        q.executa();
        q.proxima();
        numero = q.valor(0).texto();
        serie = q.valor(1).texto();
        t->commit();
    }
    // The status is spliced in as SQL text, so it may be a value or a column name. Number and
    // series are captured by reference, so the claim must have filled them before the first call.
    // The checksum is a fixed text of 40 letters: the floor pays for writing it, not for computing
    // it.
    const auto crcSequencia = [&](db::Transacao &t, const QString &status) {
        db::Consulta q(t, QStringLiteral("UPDATE SEQUENCIA_NUMERICA SET COD_STATUS = %1, URXCRC = :C "
                                         "WHERE COD_EMITENTE = :E AND NUMERO_NOTA = :N AND SERIE_NOTA = :S")
                              .arg(status));
        q.define(QStringLiteral("C"), QString(40, u'A'))
            .define(QStringLiteral("E"), emitente)
            .define(QStringLiteral("N"), numero)
            .define(QStringLiteral("S"), serie);
        q.executa();
    };
    {
        auto t = c.iniciaTransacao();
        // Setting COD_STATUS to itself leaves the claimed number at -5 while its checksum is
        // written.
        crcSequencia(*t, QStringLiteral("COD_STATUS"));
        t->commit();
    }
    {
        // The copied rows and the number's change to used share this transaction, so neither can
        // be committed without the other.
        auto t = c.iniciaTransacao();
        for (const Linha &l : cabecalho)
            insere(*t, l, sq, emitente, numero);
        for (const Linha &l : partes)
            insere(*t, l, sq, emitente, numero);
        for (const Linha &l : itens)
            insere(*t, l, sq, emitente, numero);
        {
            db::Consulta q(*t, QStringLiteral("UPDATE NOTA_FISCAL SET DESC_REMETENTE = :A, REMETENTE_CPF_CNPJ = :B, "
                                              "DESC_DESTINATARIO = :C, DESTINATARIO_CPF_CNPJ = :D, DESC_TRANSPORTADOR = :F, "
                                              "TRANSPORTADOR_CPF_CNPJ = :G WHERE SQ_NOTA_FISCAL = :SQ"));
            // A, C and F are the party names; B, D and G their CPF/CNPJ numbers.
            for (const char *p : {"A", "C", "F"})
                q.define(QLatin1String(p), QStringLiteral("PARTE"));
            for (const char *p : {"B", "D", "G"})
                q.define(QLatin1String(p), QStringLiteral("11444777000161"));
            q.define(QStringLiteral("SQ"), sq);
            q.executa();
        }
        {
            // One statement reaches all the items, since they share the invoice key.
            db::Consulta q(*t, QStringLiteral("UPDATE NF_ITENS_NOTA SET NUMERO_NOTA = :N, SERIE_NOTA = :S "
                                              "WHERE SQ_NOTA_FISCAL = :SQ"));
            q.define(QStringLiteral("N"), numero).define(QStringLiteral("S"), serie).define(QStringLiteral("SQ"), sq);
            q.executa();
        }
        crcSequencia(*t, QStringLiteral("2"));
        t->commit();
    }
    {
        auto t = c.iniciaTransacao();
        {
            db::Consulta q(*t, QStringLiteral("UPDATE NOTA_FISCAL SET URXCRC = :C WHERE SQ_NOTA_FISCAL = :SQ"));
            q.define(QStringLiteral("C"), QString(40, u'B')).define(QStringLiteral("SQ"), sq);
            q.executa();
        }
        // One query serves all the items, executed again with new values. ITEM_NOTA is taken to
        // run from 1 without gaps: 20 items give 20 updates, 1 to 20.
        db::Consulta q(*t, QStringLiteral("UPDATE NF_ITENS_NOTA SET URXCRC = :C WHERE SQ_NOTA_FISCAL = :SQ AND ITEM_NOTA = :I"));
        for (int i = 1; i <= itens.size(); ++i) {
            q.define(QStringLiteral("C"), QString(40, u'C')).define(QStringLiteral("SQ"), sq).define(QStringLiteral("I"), i);
            q.executa();
        }
        t->commit();
    }
    return tempo.nsecsElapsed() / 1e6;
}

// Takes its vector by value because it sorts it. An even count gives the upper of the two middle
// values: of 4 values the third smallest, of 15 the eighth.
double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform when constructed; a platform already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is not a number reads as 0 and so becomes 3 measures.
    const int medidas = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
    constexpr int kItens = 20;

    preparaMotorTestes();
    // Declared outside the block below so that the folder, deleted with this object, outlives the
    // environment used there.
    QTemporaryDir modelo;
    const QString banco = modelo.filePath(QStringLiteral("VEKOFFLINE.GDB"));
    vek::recursos::criaBanco(banco);
    qputenv("VEK_TEMPLATE_DB", QFile::encodeName(banco));

    std::vector<double> emissoes, pisos, pdfs, impressas;
    {
        AmbienteEmissao a;
        // Each pass issues two invoices and there is one warm-up pass: 15 measures use 32 of these
        // 55 numbers.
        a.numerosLivres(1, 3 * medidas + 10);
        // The floor claims from an emitter of its own, so it never takes a number meant for the
        // issues. It uses one per pass, 16 of 25 at 15 measures.
        const QString base = a.d->emitente({.nome = QStringLiteral("PISO")});
        a.d->numeros({.codEmitente = base, .primeiro = 1, .ultimo = medidas + 10});
        // One issue first: caches, prepared queries and fonts warm up.
        for (int m = -1; m < medidas; ++m) {
            JanelaTeste j(a);
            j.novaNota(kItens);
            TFluxoEmissaoNota f(j);
            f.DefineVersaoMaisNova([] { return false; });
            // The answer is queued before Emite asks. Nao ends in Emitida, without the printing;
            // Sim, further down, ends in EmitidaImpressa.
            a.roteiro.responde(dialogs::Nao);
            QElapsedTimer tempo;
            tempo.start();
            const auto r = f.Emite();
            const double emissao = tempo.nsecsElapsed() / 1e6;
            if (r != TFluxoEmissaoNota::Resultado::Emitida) {
                std::fprintf(stderr, "emissão falhou (%d)\n", int(r));
                return 1;
            }
            const QString sq = j.est.SQNotaAtual;
            // Read after the issue's time is taken and before the clock restarts, so this query
            // counts in neither figure.
            const QString numero = a.cabecalho(sq, QStringLiteral("NUMERO_NOTA")).texto();

            // The PDF copy of the issued invoice.
            tempo.restart();
            a.relatorios.CarregaNotaImpressao(numero, QStringLiteral("1"));
            a.relatorios.PastaArquivoPDF = a.pastaImpressao.path();
            a.relatorios.TipoVia = -1;
            if (!a.relatorios.ExecutaRelatorio(QStringLiteral("rptNotaFiscal"))) {
                std::fprintf(stderr, "PDF falhou: %s\n", qPrintable(a.relatorios.UltimoErro()));
                return 1;
            }
            const double pdf = tempo.nsecsElapsed() / 1e6;

            // The rows are read outside the floor's clock, which starts inside piso.
            const QList<Linha> cabecalho = leLinhas(a.d->conexao(), QStringLiteral("NOTA_FISCAL"), sq);
            QList<Linha> partes;
            for (const char *t : {"NF_REMETENTE", "NF_DESTINATARIO", "NF_TRANSPORTADOR"})
                partes += leLinhas(a.d->conexao(), QLatin1String(t), sq);
            const QList<Linha> itens = leLinhas(a.d->conexao(), QStringLiteral("NF_ITENS_NOTA"), sq);
            const double p = piso(a.d->conexao(), base, cabecalho, partes, itens);

            // The issue that prints copies 1 and 2 to PDF files.
            JanelaTeste j2(a);
            j2.novaNota(kItens);
            TFluxoEmissaoNota f2(j2);
            f2.DefineVersaoMaisNova([] { return false; });
            a.roteiro.responde(dialogs::Sim);
            tempo.restart();
            const auto r2 = f2.Emite();
            const double impressa = tempo.nsecsElapsed() / 1e6;
            if (r2 != TFluxoEmissaoNota::Resultado::EmitidaImpressa) {
                std::fprintf(stderr, "emissão impressa falhou (%d)\n", int(r2));
                return 1;
            }
            // The warm-up pass is dropped only here, after the issue, PDF, floor and printed issue
            // have all run once.
            if (m < 0)
                continue;
            emissoes.push_back(emissao);
            pdfs.push_back(pdf);
            pisos.push_back(p);
            impressas.push_back(impressa);
        }
    }

    // Each median is taken on its own, so the issue plus PDF figure below is a sum of medians, not
    // the median of the sums.
    const double e = mediana(emissoes), p = mediana(pisos), pdf = mediana(pdfs), imp = mediana(impressas);
    std::printf("Emissão de uma nota com %d itens, banco embutido, mediana de %d medidas, espera da reserva zerada\n\n",
                kItens, medidas);
    std::printf("%-52s %9.1f ms\n", "emissão (reserva, gravação, checksums)", e);
    std::printf("%-52s %9.1f ms\n", "piso SQL (os mesmos comandos, sem o programa)", p);
    // An issue of 30 ms over a floor of 12 ms prints 2.50.
    std::printf("%-52s %9.2f    (meta: até 3)\n", "razão emissão / piso", e / p);
    std::printf("%-52s %9.1f ms\n", "cópia PDF da nota emitida", pdf);
    std::printf("%-52s %9.1f ms  (meta: até 200 ms)\n", "emissão + cópia PDF", e + pdf);
    std::printf("%-52s %9.1f ms\n", "emissão imprimindo 1ª e 2ª vias (arquivos PDF)", imp);
    // A missed goal still returns 0; only a failed issue or PDF returns 1.
    return 0;
}
